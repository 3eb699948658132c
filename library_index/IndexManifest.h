#pragma once
// The index's table of contents ("index/manifest"): for each catalog with a part, the
// catalog file and the part file as they were when the part was written. A part answers
// searches only while its catalog file is still that file (same size, times and inode) and
// the part file is still the one written (else its checksums are checked in full).
//
// The manifest carries its own checksum; one that does not add up reads as no index.

#include <cstdint>
#include <string>
#include <vector>

struct CFileIdentity {
    uint64_t m_size = 0;
    uint64_t m_device = 0;
    uint64_t m_inode = 0;
    int64_t m_modifiedNs = 0;
    int64_t m_changedNs = 0;  // the inode's change time: any write or rename moves it
    bool operator==(const CFileIdentity&) const = default;
};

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
};

struct CManifest {
    std::vector<CManifestEntry> m_entries;
    const CManifestEntry* Find(int64_t catalogId) const;
};

std::string ManifestPath(const std::string& indexFolder);
// False (and an empty manifest) when there is none, it is not a regular file (never opened
// so that it could block, as a FIFO would) or it does not add up. error, when given,
// receives why: 0 once read, or when read but it does not add up; ENOENT when there is
// none; OpenRegularFile's error (ERROR_NOT_REGULAR_FILE, EISDIR, EACCES ...) or a read's.
bool ReadManifest(const std::string& indexFolder, CManifest& manifest, int* error = nullptr);
// Replaces the manifest atomically. Throws CFileException.
void WriteManifest(const std::string& indexFolder, const CManifest& manifest);
