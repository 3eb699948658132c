#pragma once
// Conditions on an entry's record that narrow a name search: size range, write-time range,
// attributes as stored, extension list. Every condition set must hold (AND), and the
// filter as a whole is ANDed with the name pattern. Both front ends (the find dialog and
// `qdx find`) hand their texts to one parser, BuildSearchFilter, so the same values give
// the same filter.
//
// Text rules (the same in both front ends):
//   size   "+N" more than N bytes, "-N" less than N bytes, "N" exactly N bytes; N is a
//          whole number with an optional unit: k, M, G, T (also KiB, MiB, GiB, TiB) are
//          powers of 1024, kB, MB, GB, TB powers of 1000, B or none bytes; letters in any
//          case. Sizes are compared in bytes as given, without rounding the file's size up
//          to the unit first (so "-1k" means smaller than 1,024 bytes, not "empty").
//   dates  "YYYY-MM-DD" or "YYYY/MM/DD", optionally followed by " HH:MM" or " HH:MM:SS",
//          in local time as the views show times. newer: written at or after that moment;
//          older: written before it.
//   attr   names separated by ",": hidden, readonly (read-only), system, archive; "-name"
//          or "no-name" asks for entries without it.
//   ext    extensions separated by ",", ";" or spaces, with or without the leading "." or
//          "*."; case is ignored. "tar.gz" finds "a.tar.gz". A name matches when it ends
//          in "." and the extension and something comes before that dot.
//
// Folders: size and extension describe files only, so a filter with either never takes a
// folder; the write time and the attributes apply to folders' own records as well.

#include "FindData.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Attribute bits that catalogs made elsewhere may hold; the scanner here sets only hidden
// and read-only (see FindData.h), but a filter tests the bits as stored.
inline constexpr uint32_t FILTER_ATTRIBUTE_SYSTEM = 0x04;
inline constexpr uint32_t FILTER_ATTRIBUTE_ARCHIVE = 0x20;

class CSearchFilter {
public:
    // No condition: every record passes (the search is the plain name search).
    bool IsEmpty() const
    {
        return m_nMinSize == 0 && m_nMaxSize == UINT64_MAX && m_nNewer == 0 && m_nOlder == UINT64_MAX &&
               m_nRequired == 0 && m_nExcluded == 0 && m_extensions.empty();
    }
    // Whether only files can pass (a size or extension condition is set).
    bool FilesOnly() const { return m_nMinSize != 0 || m_nMaxSize != UINT64_MAX || !m_extensions.empty(); }

    bool AcceptsFile(std::u16string_view name, uint64_t size, uint32_t attributes, uint64_t writeTime) const
    {
        return size >= m_nMinSize && size <= m_nMaxSize && AcceptsRecord(attributes, writeTime) &&
               (m_extensions.empty() || HasExtension(name));
    }
    bool AcceptsFile(const WIN32_FIND_DATAW& fd) const
    {
        // The name (in the name pool, elsewhere in memory) only when an extension asks for it.
        const uint64_t size = fd.FileSize();
        return size >= m_nMinSize && size <= m_nMaxSize &&
               AcceptsRecord(fd.dwFileAttributes, fd.ftLastWriteTime.Value()) &&
               (m_extensions.empty() || HasExtension(fd.cFileName()));
    }
    bool AcceptsFolder(uint32_t attributes, uint64_t writeTime) const
    {
        return !FilesOnly() && AcceptsRecord(attributes, writeTime);
    }

    // Narrowing: each call intersects with what is set already.
    void SizeAtLeast(uint64_t bytes) { m_nMinSize = std::max(m_nMinSize, bytes); }
    void SizeAtMost(uint64_t bytes) { m_nMaxSize = std::min(m_nMaxSize, bytes); }
    void WrittenAtOrAfter(uint64_t fileTime) { m_nNewer = std::max(m_nNewer, fileTime); }
    void WrittenBefore(uint64_t fileTime) { m_nOlder = std::min(m_nOlder, fileTime); }
    void RequireAttributes(uint32_t bits) { m_nRequired |= bits; }
    void ExcludeAttributes(uint32_t bits) { m_nExcluded |= bits; }
    void AddExtension(std::u16string extension) { m_extensions.push_back(std::move(extension)); }

    uint64_t MinSize() const { return m_nMinSize; }  // inclusive; 0 when unset
    uint64_t MaxSize() const { return m_nMaxSize; }  // inclusive; UINT64_MAX when unset
    uint64_t Newer() const { return m_nNewer; }      // FILETIME value; 0 when unset
    uint64_t Older() const { return m_nOlder; }      // FILETIME value; UINT64_MAX when unset
    uint32_t Required() const { return m_nRequired; }
    uint32_t Excluded() const { return m_nExcluded; }
    const std::vector<std::u16string>& Extensions() const { return m_extensions; }

    bool operator==(const CSearchFilter&) const = default;

private:
    bool AcceptsRecord(uint32_t attributes, uint64_t writeTime) const
    {
        return writeTime >= m_nNewer && writeTime < m_nOlder && (attributes & m_nRequired) == m_nRequired &&
               (attributes & m_nExcluded) == 0;
    }
    bool HasExtension(std::u16string_view name) const;

    uint64_t m_nMinSize = 0;           // inclusive
    uint64_t m_nMaxSize = UINT64_MAX;  // inclusive
    uint64_t m_nNewer = 0;             // inclusive
    uint64_t m_nOlder = UINT64_MAX;    // exclusive
    uint32_t m_nRequired = 0;
    uint32_t m_nExcluded = 0;
    std::vector<std::u16string> m_extensions;  // without the dot, as typed
};

// The filter's conditions as typed, from either front end. Each entry is one value of its
// option; several sizes, dates or attribute lists narrow together, several extension lists
// add up.
struct CSearchFilterText {
    std::vector<std::u16string> m_sizes = {};  // "+100M", "-1k", "4096"
    std::vector<std::u16string> m_newer = {};  // "2024-01-01"
    std::vector<std::u16string> m_older = {};
    std::vector<std::u16string> m_attributes = {};  // "hidden,-system"
    std::vector<std::u16string> m_extensions = {};  // "mp4,mkv"
};

enum class FilterField { none, size, newer, older, attributes, extensions };

struct CFilterParse {
    CSearchFilter m_filter;
    FilterField m_errorField = FilterField::none;  // the first value that was refused
    std::u16string m_strErrorValue;

    bool Ok() const { return m_errorField == FilterField::none; }
};

CFilterParse BuildSearchFilter(const CSearchFilterText& text);

// The parts, for the front ends' own checks and for tests. Each returns false (and leaves
// its output alone) for text it does not take: empty, a sign where none belongs, an
// unknown unit, a number past 2^64-1, a date that does not exist.
enum class SizeRelation { more, less, exactly };
bool ParseSizeBound(std::u16string_view text, SizeRelation& relation, uint64_t& bytes);
// A moment in local time as a FILETIME value.
bool ParseDateBound(std::u16string_view text, uint64_t& fileTime);
bool ParseAttributeList(std::u16string_view text, uint32_t& required, uint32_t& excluded);
// An empty list (only separators) is taken: it sets nothing.
bool ParseExtensionList(std::u16string_view text, std::vector<std::u16string>& extensions);

// The Japanese message of a refused value, for the dialog: names the field and shows the
// rule, e.g. "サイズの指定が正しくありません: 10X ...".
std::u16string FilterErrorMessage(const CFilterParse& parse);
