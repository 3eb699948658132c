#pragma once
// The shape of the generated folding tables (CaseFoldTable.inc, NameFoldTable.inc): runs of
// code points that map by one offset, every stride-th one, sorted by their first.

#include <algorithm>
#include <cstdint>
#include <iterator>

struct FoldRun {
    char32_t first;
    char32_t last;
    int32_t offset;
    int32_t stride;
};

// c mapped by the run that holds it, or c itself when none does.
template <size_t N> char32_t MapByRuns(const FoldRun (&runs)[N], char32_t c)
{
    // The last run that starts at or before c.
    const FoldRun* it =
        std::upper_bound(std::begin(runs), std::end(runs), c, [](char32_t v, const FoldRun& r) { return v < r.first; });
    if (it == std::begin(runs))
        return c;
    --it;
    if (c > it->last || (c - it->first) % char32_t(it->stride) != 0)
        return c;
    return char32_t(int32_t(c) + it->offset);
}
