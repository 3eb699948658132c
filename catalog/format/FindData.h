#pragma once
// The per-entry record of a folder listing, with the field names and layout of the
// Windows find-data record the catalog is made of. Names are not held inline:
// both live in one block of the tree's arena (see TreeArena.h), which keeps an entry
// at 56 bytes instead of some 600.

#include <cstdint>
#include <cstddef>
#include <string_view>

// A time stamp: 100-nanosecond units since 1601-01-01 UTC, split in two halves.
struct FILETIME {
    uint32_t dwLowDateTime = 0;
    uint32_t dwHighDateTime = 0;

    uint64_t Value() const { return (uint64_t{dwHighDateTime} << 32) | dwLowDateTime; }
    static FILETIME FromValue(uint64_t v) { return {uint32_t(v), uint32_t(v >> 32)}; }
    bool operator==(const FILETIME&) const = default;
};

// Attribute bits that the scanner sets; nothing but 0x10 is interpreted by the tree code.
enum : uint32_t {
    FILE_ATTRIBUTE_READONLY = 0x01,
    FILE_ATTRIBUTE_HIDDEN = 0x02,
    FILE_ATTRIBUTE_DIRECTORY = 0x10,
    FILE_ATTRIBUTE_NORMAL = 0x80,
    FILE_ATTRIBUTE_REPARSE_POINT = 0x400,
};

// Longest names the record can hold, in UTF-16 units (without the terminating NUL).
inline constexpr size_t MAX_FILE_NAME = 259;
inline constexpr size_t MAX_ALTERNATE_NAME = 13;

// Non-owning handle of an entry's two names: a pool block laid out as
// [u16 long length][long units][u16 short length][short units]. Null means both empty.
// The address is kept as two 32-bit halves so a record needs only 4-byte alignment and
// carries no padding: a million records, 4 MB less.
class CEntryNames {
public:
    CEntryNames() = default;
    explicit CEntryNames(const char16_t* block)
        : m_nLow(uint32_t(reinterpret_cast<uintptr_t>(block))),
          m_nHigh(uint32_t(uint64_t(reinterpret_cast<uintptr_t>(block)) >> 32))
    {}

    std::u16string_view Long() const
    {
        const char16_t* block = Block();
        if (!block)
            return {};
        return {block + 1, size_t(uint16_t(block[0]))};
    }
    std::u16string_view Short() const
    {
        const char16_t* block = Block();
        if (!block)
            return {};
        const char16_t* s = block + 1 + uint16_t(block[0]);
        return {s + 1, size_t(uint16_t(s[0]))};
    }

    // The block itself: a list's names added one after another lie end to start (see
    // CFolderInfo::PackedFileNames).
    const char16_t* Block() const
    {
        return reinterpret_cast<const char16_t*>(uintptr_t((uint64_t(m_nHigh) << 32) | m_nLow));
    }
    // Units of a block: both lengths and both names.
    static size_t BlockUnits(const char16_t* block)
    {
        const size_t longLen = uint16_t(block[0]);
        return 2 + longLen + uint16_t(block[1 + longLen]);
    }

private:
    uint32_t m_nLow = 0;
    uint32_t m_nHigh = 0;
};

struct WIN32_FIND_DATAW {
    uint32_t dwFileAttributes = 0;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    uint32_t nFileSizeHigh = 0;
    uint32_t nFileSizeLow = 0;
    uint32_t dwReserved0 = 0;
    uint32_t dwReserved1 = 0;
    CEntryNames names;  // owned by the tree's arena

    std::u16string_view cFileName() const { return names.Long(); }
    std::u16string_view cAlternateFileName() const { return names.Short(); }
    uint64_t FileSize() const { return (uint64_t{nFileSizeHigh} << 32) | nFileSizeLow; }
    bool IsDirectory() const { return dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY; }
};
