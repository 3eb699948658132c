// A whole viewer-side search on its own, for bench.sh: loads a catalog as the viewer does,
// runs the document's search over the whole tree, and prints what it took.
//   search_catalog FILE TEXT [RUNS]   prints "hits H load_ms L search_ms S list_bytes B"
// With RUNS, the search runs that many times over the loaded tree and S is the median (the
// load, which is most of a process's time, is then paid once). The process's peak memory
// (taken from outside with /usr/bin/time) is the loaded tree plus the hits, as in the
// viewer after such a search.

#include "CatalogReader.h"
#include "DocumentHost.h"
#include "FolderInfo.h"
#include "NameCodec.h"
#include "QuorrinDoc.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
// The document reports to nobody here.
class CSilentHost final : public IDocumentHost {
public:
    void PostCommand(uint32_t) override {}
    void ReportLoadFailure(std::u16string_view) override {}
    void ReportLoadWarning(std::u16string_view) override {}
    void ShowStatus(uint32_t) override {}
    void Beep() override {}
};
}  // namespace

int main(int argc, char** argv)
{
    const int runs = argc == 4 ? std::atoi(argv[3]) : 1;
    if ((argc != 3 && argc != 4) || runs < 1) {
        std::fprintf(stderr, "usage: %s FILE TEXT [RUNS]\n", argv[0]);
        return 2;
    }
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    CSilentHost host;
    CQuorrinDoc doc(host);
    const auto start = Clock::now();
    CCatalogLoad load = LoadCatalog(argv[1]);
    if (load.m_status != LoadStatus::loaded || !load.m_pRoot) {
        std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], EncodeNativeName(load.m_strMessage).c_str());
        return 1;
    }
    doc.m_pRootFolder = std::move(load.m_pRoot);
    const auto loaded = Clock::now();
    const std::atomic<bool> never{false};
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto before = Clock::now();
        doc.RunSearch(Utf8ToUtf16(argv[2]), SearchType::SEARCH_BOTH, SearchScope::SCOPE_ALL, never);
        times.push_back(ms(Clock::now() - before));
    }
    std::sort(times.begin(), times.end());
    const double median =
        times.size() % 2 ? times[times.size() / 2] : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
    const size_t hits = doc.m_searchResults.size();
    std::printf("hits %zu load_ms %.0f search_ms %.*f list_bytes %zu\n", hits, ms(loaded - start), runs > 1 ? 1 : 0,
                median, doc.m_searchResults.MemoryBytes());
    std::fflush(stdout);
    std::quick_exit(0);  // tearing the tree down is not part of the figure
}
