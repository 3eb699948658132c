/*
 * Formats a byte count and a file time as the texts of a list row, independently of each other.
 */
#include "FileListText.h"

#include "FolderLabel.h"

#include <cstdio>
#include <ctime>

std::u16string FormatSizeKB(uint64_t bytes)
{
    std::u16string text = FormatWithCommas(bytes / 1000 + 1);
    text += u'k';
    return text;
}

std::u16string FormatFileDate(const FILETIME& time)
{
    // 100 ns units since 1601-01-01 UTC; 11644473600 s lie between 1601 and 1970.
    constexpr int64_t EPOCH_DIFFERENCE = 11644473600;
    const uint64_t value = time.Value();
    // The subtraction is signed, so times before 1970 give negative seconds. A value of
    // 116444736000000000 becomes 0, and fractions of a second are dropped.
    const time_t seconds = time_t(int64_t(value / 10000000) - EPOCH_DIFFERENCE);
    struct tm local;
    if (!localtime_r(&seconds, &local))
        return {};
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, "%d/%02d/%02d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                                local.tm_mday, local.tm_hour, local.tm_min);
    if (n <= 0)
        return {};
    return std::u16string(buffer, buffer + n);
}
