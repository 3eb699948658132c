#pragma once
// What the duplicates and the copies need of each file of a catalog, read from its file:
// a 24-byte key per file that can match (its size, its name and time as one hash, where it
// lies), and the catalog's hashes by file record. The catalogs are read on as many threads
// as the settings allow, each into its own keys.

#include "DuplicateRules.h"
#include "KeyCatalog.h"
#include "KeySet.h"
#include "CatalogExtras.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct CProgressCounters;

struct CFileKey {
    static constexpr uint32_t HASHED = 0x80000000U;  // in m_file: the file has a hash

    uint64_t m_size = 0;
    uint64_t m_nameKey = 0;  // NameKey of its name and write time
    uint32_t m_catalog = 0;  // index into the catalogs asked
    uint32_t m_file = 0;     // its place among the catalog's file records, and HASHED

    uint32_t File() const { return m_file & ~HASHED; }
    bool Hashed() const { return (m_file & HASHED) != 0; }
};

// The keys of one catalog and its hashes.
struct CCatalogKeys {
    std::vector<CFileKey> m_keys;  // the files that can match, in file-record order
    std::vector<CContentHashes::Hash> m_hashes;
    std::vector<uint32_t> m_hashAt;  // per file record: index into m_hashes (for hashed files)
    uint64_t m_nFileRecords = 0;     // all of them, those without a key too
    std::u16string m_strProblem;     // why it could not be read; empty when it was
    std::u16string m_strWarning;     // why its hashes are not used, when it has a block that cannot be
    bool m_bCancelled = false;

    const CContentHashes::Hash& HashOf(const CFileKey& key) const { return m_hashes[m_hashAt[key.File()]]; }
};

// Each catalog's problem or warning into taken, in the order of the catalogs; true when
// any read was cancelled.
bool TakeProblems(const std::vector<CCatalogKeys>& keys, CCatalogTaken& taken);

// Where each file record's hash lies in hashes.m_hashes: one place per state, UINT32_MAX for
// a record without one.
std::vector<uint32_t> HashPlaces(const CContentHashes& hashes);

// As many file records as the catalog file at path could hold (no record is shorter than 24
// bytes), for room reserved ahead: what is not used stays untouched, so it costs address
// space only, and nothing is copied as records come. 0 when the path is no regular file.
size_t MostFileRecords(const std::string& path);

// The hash that stands for a name and, unless anyTime, a write time.
uint64_t NameKey(std::u16string_view name, uint64_t writeTime, bool anyTime);

// Which keys a reader keeps, when not all: sizes (a file of another size gets no key), then,
// once the catalog's hashes are known, keep for each key left.
struct CKeyFilter {
    const CKeySet* m_pSizes = nullptr;
    std::function<bool(const CCatalogKeys&, const CFileKey&)> m_keep;
};

// The keys of catalogs[i] for every i with keep(i), read at once on settings' threads.
// progress: m_loadedFiles.
std::vector<CCatalogKeys> ReadCatalogKeys(const std::vector<CKeyCatalog>& catalogs, const std::vector<bool>& keep,
                                          const CMatchSettings& settings, const CKeyFilter& filter,
                                          const std::atomic<bool>& cancel, CProgressCounters& progress);
