#pragma once
// What a test may change in the browsing library: how the search walk splits its work.
// Every field stays at its default outside tests; tests set them before a search and put
// them back afterwards (the walk reads them on the thread that calls it).

#include <cstdint>

struct CBrowseTestOptions {
    // The threads a search walk uses, the calling one included (0: as many as the process
    // may use, UsableProcessors()).
    unsigned m_nSearchThreads = 0;
    // The entries each part of a split walk aims at (0: the tree's share of each thread).
    // When set, a tree of any size is split, however small.
    int64_t m_nSearchPartEntries = 0;
};
extern CBrowseTestOptions g_browseTestOptions;
