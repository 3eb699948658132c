/*
 * Translates one entry's statx result and name into the Windows-style attributes, times and size
 * of its record, and later replaces a folder's size with its finished byte total.
 */
#include "EntryFields.h"

#include "FolderInfo.h"

#include <cstdint>

namespace {
constexpr int64_t EPOCH_DIFFERENCE_SECONDS = 11644473600;  // 1601-01-01 to 1970-01-01

// Counts 100 ns ticks from 1601, dropping any remainder: 1970-01-01 plus 250 ns gives
// 116444736000000002.
FILETIME ToFileTime(const struct statx_timestamp& t)
{
    const int64_t seconds = t.tv_sec + EPOCH_DIFFERENCE_SECONDS;
    if (seconds < 0)
        return {};  // before 1601: the record cannot express it
    return FILETIME::FromValue(uint64_t(seconds) * 10000000u + t.tv_nsec / 100);
}

uint32_t AttributesFor(uint16_t mode, std::string_view name)
{
    uint32_t attributes = 0;
    if (S_ISDIR(mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    // A mode holds one file type, so a link to a folder is not marked as a directory.
    if (S_ISLNK(mode))
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    if (!name.empty() && name[0] == '.')
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    if (!(mode & S_IWUSR))
        attributes |= FILE_ATTRIBUTE_READONLY;
    // NORMAL stands only alone: mode 0644 with a visible name yields it.
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}
}  // namespace

void SetFields(WIN32_FIND_DATAW& fd, std::string_view name, const struct statx& sx)
{
    fd.dwFileAttributes = AttributesFor(sx.stx_mode, name);
    fd.ftLastWriteTime = ToFileTime(sx.stx_mtime);
    fd.ftLastAccessTime = ToFileTime(sx.stx_atime);
    // Without a birth time the write time stands in, so that must be set first.
    fd.ftCreationTime = (sx.stx_mask & STATX_BTIME) ? ToFileTime(sx.stx_btime) : fd.ftLastWriteTime;
    fd.nFileSizeHigh = uint32_t(sx.stx_size >> 32);
    fd.nFileSizeLow = uint32_t(sx.stx_size);
}

void FinishFolder(CFolderInfo& folder)
{
    // Overwrites any size SetFields stored, so it must run after it.
    folder.m_findData.nFileSizeLow = uint32_t(uint64_t(folder.m_totalSize));
    folder.m_findData.nFileSizeHigh = uint32_t(uint64_t(folder.m_totalSize) >> 32);
}
