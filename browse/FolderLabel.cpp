/*
 * Builds a folder's label from its stored subtree totals or from a sum over its own files, and
 * groups digits by filling a buffer from its right end.
 */
#include "FolderLabel.h"

#include "FolderInfo.h"

std::u16string FormatWithCommas(uint64_t value)
{
    // The largest 64-bit value needs 20 digits and 6 commas, so 32 units are enough.
    char16_t buffer[32];
    char16_t* p = buffer + 32;
    int digits = 0;
    do {
        if (digits > 0 && digits % 3 == 0)
            *--p = u',';
        *--p = char16_t(u'0' + value % 10);
        value /= 10;
        ++digits;
    } while (value != 0);
    return std::u16string(p, buffer + 32);
}

std::u16string MakeFolderLabel(const CFolderInfo& folder, CountDisplayMode mode)
{
    std::u16string label(folder.m_findData.cFileName());
    uint64_t files = 0, bytes = 0;
    switch (mode) {
    case CountDisplayMode::off:
        return label;
    case CountDisplayMode::withSubfolders:
        files = uint64_t(folder.m_fileCount);
        bytes = uint64_t(folder.m_totalSize);
        break;
    case CountDisplayMode::withoutSubfolders:
        files = folder.m_files.size();
        for (const CFileInfo& file : folder.m_files)
            bytes += file.GetSize();
        break;
    }
    const uint64_t whole = bytes >> 20;
    // For 1,572,864 bytes, whole is 1; 1536 KB times 10, shifted right by 10, is 15, whose last
    // digit gives "1.5MB".
    const uint64_t tenth = (((bytes >> 10) * 10) >> 10) % 10;
    label += u" : ";
    label += FormatWithCommas(files);
    label += u" / ";
    label += FormatWithCommas(whole);
    label += u'.';
    label += char16_t(u'0' + tenth);
    label += u"MB";
    return label;
}
