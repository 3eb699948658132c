#pragma once
// Work spread over threads for a while: the items of a count, each taken by the next free
// thread. For work that ends before its caller goes on (not a job: no result handed over
// later, nothing to cancel but what work itself checks).

#include "Processors.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

// Runs work(i) for each i in [0, count) on up to threads threads (0: the processors the
// process may use), the calling thread among them, and returns when all are done. The first
// exception work throws is thrown again then; the items not yet taken are left.
void ForEachInParallel(size_t count, unsigned threads, const std::function<void(size_t)>& work);

// Sorts items by less on up to threads threads (0: as above): parts sorted at once, then
// merged pairwise, each round's merges at once. For a less under which no two items are
// equal, the order is std::sort's; a second array of items is held while merging.
template <typename T, typename Less> void SortInParallel(std::vector<T>& items, unsigned threads, Less less)
{
    constexpr size_t LEAST_PART = size_t{1} << 15;
    const size_t parts = std::min<size_t>(threads != 0 ? threads : UsableProcessors(), items.size() / LEAST_PART);
    if (parts < 2) {
        std::sort(items.begin(), items.end(), less);
        return;
    }
    std::vector<size_t> cuts;
    for (size_t i = 0; i <= parts; ++i)
        cuts.push_back(items.size() * i / parts);
    ForEachInParallel(parts, threads, [&](size_t i) {
        std::sort(items.begin() + std::ptrdiff_t(cuts[i]), items.begin() + std::ptrdiff_t(cuts[i + 1]), less);
    });
    std::vector<T> merged(items.size());
    while (cuts.size() > 2) {
        const size_t runs = cuts.size() - 1;
        ForEachInParallel((runs + 1) / 2, threads, [&](size_t pair) {
            const auto at = [&](size_t cut) { return items.begin() + std::ptrdiff_t(cuts[cut]); };
            const size_t first = 2 * pair;
            if (first + 1 == runs)  // the odd one out: carried over as it is
                std::copy(at(first), at(first + 1), merged.begin() + std::ptrdiff_t(cuts[first]));
            else
                std::merge(at(first), at(first + 1), at(first + 1), at(first + 2),
                           merged.begin() + std::ptrdiff_t(cuts[first]), less);
        });
        std::vector<size_t> next;
        for (size_t i = 0; i < cuts.size(); i += 2)
            next.push_back(cuts[i]);
        if (next.back() != cuts.back())
            next.push_back(cuts.back());
        cuts = std::move(next);
        items.swap(merged);
    }
}
