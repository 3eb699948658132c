#pragma once
// The index's table of contents ("index/manifest"): for each catalog with a part, the
// catalog file and the part file as they were when the part was written. A part answers
// searches only while its catalog file is still that file (same size, times and inode) and
// the part file is still the one written (else its checksums are checked in full).
//
// After the entries the manifest sums up which keys each part holds, transposed: a row of
// bits per hash of a key, one bit per entry, each row with a checksum of its own. A search
// reads only the rows of its keys; an entry whose bit is clear in one of them holds none of
// the names it looks for, and its part need not be opened at all. A row that does not add
// up rules nothing out.
//
// The manifest's entries carry their own checksum; ones that do not add up read as no index.
// A manifest of the layout before the summary is read as it is: its parts answer once opened.

#include "FileIdentity.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// False when path cannot be looked at or is no regular file.
bool IdentityOfPath(const std::string& path, CFileIdentity& identity);
bool IdentityOfDescriptor(int fd, CFileIdentity& identity);

struct CManifestEntry {
    int64_t m_catalogId = 0;
    std::string m_strCatalogPath;
    CFileIdentity m_catalog;
    std::string m_strPartName;  // inside the index folder
    CFileIdentity m_part;
    uint64_t m_signature = 0;  // the part's, as WriteIndexPart returned it
    // The part's keys, for the summary WriteManifest writes (set by an update, never read
    // back: empty, the entry may hold any key).
    std::vector<uint32_t> m_keys;
};

// The summary of an open manifest: where its rows lie in the file.
class CKeySummary {
public:
    CKeySummary() = default;
    ~CKeySummary();
    CKeySummary(CKeySummary&& other) noexcept;
    CKeySummary& operator=(CKeySummary&& other) noexcept;

    // Which of the manifest's entries (by their place) may hold every one of keys (not empty):
    // nothing when there is no summary or one of the rows does not add up (then any may).
    std::optional<std::vector<bool>> MayHoldAll(const std::vector<uint32_t>& keys) const;

    // Whether every row adds up (reads them all: for an update, not for a search).
    bool RowsAddUp() const;
    bool Present() const { return m_fd >= 0; }

    // ReadManifest's: the manifest open on fd (which the summary closes when it goes) holds
    // the rows of entries entries from rowsAt.
    void Take(int fd, uint64_t rowsAt, unsigned shift, size_t entries);

private:
    void Close();

    int m_fd = -1;  // the manifest read, kept open: a newer one replaces it by a rename
    uint64_t m_rowsAt = 0;
    unsigned m_shift = 0;  // 2^m_shift rows
    size_t m_entries = 0;
};

struct CManifest {
    std::vector<CManifestEntry> m_entries;
    CKeySummary m_summary;          // set by ReadManifest
    bool m_bEarlierLayout = false;  // read from the layout before the summary (it has none)
    const CManifestEntry* Find(int64_t catalogId) const;
    // Whether the summary is there and every row of it adds up (none is needed without
    // entries). An update takes a manifest whose summary does not add up as damaged.
    bool SummaryIsSound() const { return m_entries.empty() || (m_summary.Present() && m_summary.RowsAddUp()); }
};

std::string ManifestPath(const std::string& indexFolder);
// False (and an empty manifest) when there is none, it is not a regular file (never opened
// so that it could block, as a FIFO would) or it does not add up. error, when given,
// receives why: 0 once read, or when read but it does not add up; ENOENT when there is
// none; OpenRegularFile's error (ERROR_NOT_REGULAR_FILE, EISDIR, EACCES ...) or a read's.
bool ReadManifest(const std::string& indexFolder, CManifest& manifest, int* error = nullptr);
// Replaces the manifest atomically. Throws CFileException.
void WriteManifest(const std::string& indexFolder, const CManifest& manifest);
