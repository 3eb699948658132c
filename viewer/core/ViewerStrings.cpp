/*
 * Gives the fixed text of a status id and formats the load's progress count.
 */
#include "ViewerStrings.h"

#include "ArchiveException.h"
#include "NameCodec.h"
#include "RegularFile.h"
#include "SystemErrorText.h"
#include "ViewerIds.h"

#include <cerrno>
#include <cstdio>

std::u16string_view StatusMessageText(uint32_t id)
{
    switch (id) {
    case IDS_STATUS_LOADING:
        return u"読込中";
    case IDS_STATUS_SEARCHING:
        return u"検索中";
    case AFX_IDS_IDLEMESSAGE:
        return u"準備完了";
    default:
        return {};
    }
}

std::u16string FormatLoadCount(int64_t done, int64_t total)
{
    // A signed 64-bit number takes at most 20 characters, so two with " / " need 43 and fit; 5 of
    // 20 gives "5 / 20".
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, "%lld / %lld", (long long)done, (long long)total);
    return std::u16string(buffer, buffer + n);
}
