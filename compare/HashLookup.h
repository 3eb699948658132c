#pragma once
// A catalog's content hashes looked up by file record: the n-th file record of a catalog
// (in its order of file records, as a stream reads them) to its hash, if it has one. A
// comparison asks this for files whose size and write time are the same on both sides: only
// a hash on each side can tell that their contents differ.

#include "CatalogExtras.h"

#include <cstdint>
#include <vector>

class CFolderInfo;

class CHashLookup {
public:
    CHashLookup() = default;
    // Keeps a pointer into hashes, which must outlive the lookup and not change.
    explicit CHashLookup(const CContentHashes& hashes);

    // File records with a state.
    uint64_t Count() const { return m_slots.size(); }
    // The hash of the file record at ordinal; null when it has none (not hashed, unreadable,
    // changed while read, or beyond the states).
    const CContentHashes::Hash* At(uint64_t ordinal) const;

private:
    static constexpr uint64_t NO_HASH = UINT64_MAX;
    const CContentHashes* m_pHashes = nullptr;
    std::vector<uint64_t> m_slots;  // per file record: its place in m_hashes, or NO_HASH
};

// Whether both files have a hash and the hashes differ: what "other content" means. A file
// without a hash on either side is never reported, as nothing is known of it.
bool HashesDiffer(const CHashLookup& a, uint64_t ordinalA, const CHashLookup& b, uint64_t ordinalB);

// The ordinal of each folder's first file record in a tree, in the catalog's order of file
// records (a folder's files after everything below its subfolders): a tree file's ordinal
// is its folder's first plus its place among the folder's files.
class CTreeFileOrdinals {
public:
    explicit CTreeFileOrdinals(const CFolderInfo& root);
    uint64_t First(const CFolderInfo& folder) const;

private:
    std::vector<std::pair<const CFolderInfo*, uint64_t>> m_first;  // sorted by folder address
};
