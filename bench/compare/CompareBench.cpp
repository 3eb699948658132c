// compare_bench OPEN OTHER [RUNS]: what the viewer does for "カタログと比較..." with OPEN as
// the open catalog (its tree already in memory): OTHER read beside that tree and compared,
// against what opening OTHER costs (LoadCatalog). Prints the median of each and the ratio.
#include "CatalogDiff.h"
#include "CatalogReader.h"
#include "FolderInfo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
template <typename Work> double MedianSeconds(int runs, Work work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: compare_bench OPEN OTHER [RUNS]\n");
        return 2;
    }
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
    const CCatalogLoad open = LoadCatalog(argv[1]);
    if (open.m_status != LoadStatus::loaded || !open.m_pRoot) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 2;
    }
    size_t differences = 0;
    const double load = MedianSeconds(runs, [&] {
        const CCatalogLoad other = LoadCatalog(argv[2]);
        if (other.m_status != LoadStatus::loaded)
            std::exit(2);
    });
    const double compare = MedianSeconds(runs, [&] {
        const CDiffResult diff = DiffTreeWithCatalog(open.m_pRoot.get(), TreeSide::newSide, argv[2], {});
        if (diff.m_status != LoadStatus::loaded)
            std::exit(2);
        differences = diff.m_entries.size();
    });
    std::printf("open one catalog (LoadCatalog)   median %8.1f ms\n", load * 1000);
    std::printf("open the comparison (read+diff)  median %8.1f ms (%zu differences)\n", compare * 1000, differences);
    std::printf("comparison / open = %.2f\n", compare / load);
    return 0;
}
