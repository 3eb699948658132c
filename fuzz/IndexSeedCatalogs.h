#pragma once
// The catalogs the index-part fuzzer's seeds are parts of. A part holds no names, only where
// its catalog's records lie, so the fuzzer reads every part against the catalog its header's
// id names, written from the same shape as the seed maker's. Small enough for the fuzzer's
// input limit; more blocks than one, so that lists hold gaps and bitmaps both.

#include "SyntheticTree.h"

#include <cstdint>
#include <iterator>

struct CIndexSeedCatalog {
    const char* name;
    int64_t entries;
    NameStyle names;
};

inline constexpr CIndexSeedCatalog INDEX_SEED_CATALOGS[] = {
    {"varied-3000", 3000, NameStyle::varied},
    {"numbered-1500", 1500, NameStyle::numbered},
    {"varied-40", 40, NameStyle::varied},
};

// The catalog id of seed catalog i in its part (ids start at 1), and back.
inline int64_t IndexSeedCatalogId(size_t i) { return int64_t(i) + 1; }
inline size_t IndexSeedCatalogOf(int64_t id) { return size_t(uint64_t(id - 1) % std::size(INDEX_SEED_CATALOGS)); }

inline CTreeShape IndexSeedShape(const CIndexSeedCatalog& seed)
{
    CTreeShape shape;
    shape.m_entries = seed.entries;
    shape.m_filesPerFolder = 8;
    shape.m_subFoldersPerFolder = 3;
    shape.m_names = seed.names;
    return shape;
}
