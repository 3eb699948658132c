// In-process figures of the viewer core on a generated catalog of 1,000,000 entries
// (QUORRIN_BENCH_CATALOG names an existing one; otherwise one is written to a temporary
// file first):
//   LoadCatalog        - open, header, tree: what the load thread does, without its pauses
//   SearchNoMatch      - RunSearch over the whole tree, both kinds of names, no hit
//   SearchNoMatchFilesOnly, SearchNoMatchFoldersOnly - the same over one kind of names
//   SearchWalkOnly     - the same walk testing no name at all: the floor under the three
//   Search100kHits     - the same with "_0", which names exactly 100,000 entries
//   Search1MHits       - the same with "*", which names every entry; its counter
//                        bytes_per_hit is the heap the kept hit list holds per hit
//   Search100kHitsFiltered, SearchNoMatchFiltered - Search100kHits and SearchNoMatch with a
//                        size and a date filter (--size +100k --newer 2090-01-01: the
//                        generated sizes and times pass about one file in four)
//   Search100kHitsAllPass - Search100kHits with a date filter every record passes
//                        (--newer 1601-01-02): the bare cost of reading the hits' records
//   SearchFiltersOnly  - the same filter with no name (every name taken), against
//                        Search1MHits
//   MatchNameManyStars - one name against a pattern of many stars
//   Matching/...       - searches with the matching options, each beside the plain search
//                        it is measured against (scripts/bench-matching.sh prints the
//                        ratios): the three foldings, romaji ("shashin"), a regular
//                        expression; the pattern is prepared inside the timed loop, as each
//                        search of the viewer prepares it, with the romaji dictionary the
//                        viewer keeps (RomajiShashinFirst reads it for each search, as the
//                        viewer's first romaji search and each qdx find --romaji do)
#include "CatalogReader.h"
#include "DocumentHost.h"
#include "FolderInfo.h"
#include "MatchOptions.h"
#include "NameMatcher.h"
#include "RomajiQuery.h"
#include "QuorrinDoc.h"
#include "SearchEngine.h"
#include "SearchFilter.h"
#include "SearchResultList.h"
#include "SyntheticTree.h"
#include "WildcardMatch.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {
class CSilentHost : public IDocumentHost {
public:
    void PostCommand(uint32_t) override {}
    void ReportLoadFailure(std::u16string_view) override {}
    void ReportLoadWarning(std::u16string_view) override {}
    void ShowStatus(uint32_t) override {}
    void Beep() override {}
};

const std::string& CatalogPath()
{
    static const std::string path = [] {
        if (const char* given = std::getenv("QUORRIN_BENCH_CATALOG"))
            return std::string(given);
        std::string p = "/tmp/quorrin-viewer-bench-" + std::to_string(::getpid()) + ".qdx";
        CTreeShape shape;
        shape.m_entries = 1000000;
        WriteSyntheticCatalog(p, shape);
        std::atexit([] { ::unlink(CatalogPath().c_str()); });
        return p;
    }();
    return path;
}

// One loaded document shared by the search benchmarks.
CQuorrinDoc& LoadedDocument()
{
    static CSilentHost host;
    static CQuorrinDoc* doc = [] {
        auto* d = new CQuorrinDoc(host);
        CCatalogLoad load = LoadCatalog(CatalogPath());
        d->m_pRootFolder = std::move(load.m_pRoot);
        return d;
    }();
    return *doc;
}

void LoadCatalogBench(benchmark::State& state)
{
    const std::string& path = CatalogPath();
    for (auto _ : state) {
        CCatalogLoad load = LoadCatalog(path);
        if (load.m_status != LoadStatus::loaded)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(load.m_pRoot.get());
        state.PauseTiming();
        load.m_pRoot.reset();  // teardown is not part of the load
        state.ResumeTiming();
    }
}
BENCHMARK(LoadCatalogBench)->Name("LoadCatalog")->Unit(benchmark::kMillisecond)->UseRealTime();

void SearchBench(benchmark::State& state, const char16_t* text, int64_t expectedHits,
                 SearchType kinds = SearchType::SEARCH_BOTH, const CSearchFilter& filter = {})
{
    CQuorrinDoc& doc = LoadedDocument();
    const std::atomic<bool> never{false};
    doc.m_searchResults.RemoveAll();
    const size_t heapBefore = mallinfo2().uordblks;
    for (auto _ : state) {
        doc.RunSearch(text, kinds, SearchScope::SCOPE_ALL, never, filter);
        benchmark::DoNotOptimize(doc.m_searchResults.GetCount());
    }
    const int64_t hits = doc.m_searchResults.GetCount();
    if (expectedHits >= 0 && hits != expectedHits)
        state.SkipWithError("unexpected number of hits");
    state.counters["hits"] = double(hits);
    if (hits > 0)
        state.counters["bytes_per_hit"] = double(mallinfo2().uordblks - heapBefore) / double(hits);
    doc.m_searchResults.RemoveAll();
}
BENCHMARK_CAPTURE(SearchBench, NoMatch, u"qqqq", 0)
    ->Name("SearchNoMatch")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// The two halves of the walk on their own: where the time of a search goes.
BENCHMARK_CAPTURE(SearchBench, NoMatchFiles, u"qqqq", 0, SearchType::SEARCH_FILES)
    ->Name("SearchNoMatchFilesOnly")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(SearchBench, NoMatchFolders, u"qqqq", 0, SearchType::SEARCH_FOLDERS)
    ->Name("SearchNoMatchFoldersOnly")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void SearchWalkOnly(benchmark::State& state)
{
    CFolderInfo& root = *LoadedDocument().m_pRootFolder;
    const CNamePattern pattern(u"*qqqq*");
    const std::atomic<bool> never{false};
    CSearchResultList results;
    for (auto _ : state)
        SearchFolder(root, pattern, false, false, never, results);
    benchmark::DoNotOptimize(results.GetCount());
}
BENCHMARK(SearchWalkOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_CAPTURE(SearchBench, Hits, u"_0", 100000)
    ->Name("Search100kHits")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(SearchBench, AllHits, u"*", -1)->Name("Search1MHits")->Unit(benchmark::kMillisecond)->UseRealTime();

// A size and a date condition, parsed as both front ends parse them.
CSearchFilter SizeAndDate()
{
    const CFilterParse parse = BuildSearchFilter({.m_sizes = {u"+100k"}, .m_newer = {u"2090-01-01"}});
    return parse.m_filter;
}
BENCHMARK_CAPTURE(SearchBench, HitsFiltered, u"_0", -1, SearchType::SEARCH_BOTH, SizeAndDate())
    ->Name("Search100kHitsFiltered")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(SearchBench, HitsAllPass, u"_0", -1, SearchType::SEARCH_BOTH,
                  BuildSearchFilter({.m_newer = {u"1601-01-02"}}).m_filter)
    ->Name("Search100kHitsAllPass")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(SearchBench, NoMatchFiltered, u"qqqq", 0, SearchType::SEARCH_BOTH, SizeAndDate())
    ->Name("SearchNoMatchFiltered")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(SearchBench, FiltersOnly, u"", -1, SearchType::SEARCH_BOTH, SizeAndDate())
    ->Name("SearchFiltersOnly")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void MatchingBench(benchmark::State& state, const char16_t* text, CMatchOptions options, int64_t expectedHits,
                   bool keepDictionary = true)
{
    CQuorrinDoc& doc = LoadedDocument();
    const std::atomic<bool> never{false};
    doc.m_searchResults.RemoveAll();
    CRomajiDictionary kept;
    for (auto _ : state) {
        const CPreparedPattern prepared = PrepareSearchPattern(text, options, keepDictionary ? &kept : nullptr);
        if (!prepared.m_pattern || !prepared.m_strNotice.empty()) {
            state.SkipWithError("the pattern could not be prepared as asked");
            return;
        }
        doc.RunSearch(*prepared.m_pattern, SearchType::SEARCH_BOTH, SearchScope::SCOPE_ALL, never);
        benchmark::DoNotOptimize(doc.m_searchResults.GetCount());
    }
    const int64_t hits = doc.m_searchResults.GetCount();
    if (expectedHits >= 0 && hits != expectedHits)
        state.SkipWithError("unexpected number of hits");
    state.counters["hits"] = double(hits);
    doc.m_searchResults.RemoveAll();
}

CMatchOptions Folding()
{
    CMatchOptions o;
    o.m_bIgnoreCase = o.m_bWidth = o.m_bKana = true;
    return o;
}
CMatchOptions Romaji()
{
    CMatchOptions o;
    o.m_bRomaji = true;
    return o;
}
CMatchOptions Regex()
{
    CMatchOptions o;
    o.m_bRegex = true;
    return o;
}
#define MATCHING(name, text, options, ...)                             \
    BENCHMARK_CAPTURE(MatchingBench, name, text, options, __VA_ARGS__) \
        ->Name("Matching/" #name)                                      \
        ->Unit(benchmark::kMillisecond)                                \
        ->UseRealTime()
MATCHING(PlainNoHit, u"qqqq", CMatchOptions(), 0);
MATCHING(FoldingNoHit, u"qqqq", Folding(), 0);
MATCHING(Plain100kHits, u"_0", CMatchOptions(), 100000);
MATCHING(Folding100kHits, u"_0", Folding(), 100000);
MATCHING(PlainShashin, u"shashin", CMatchOptions(), 0);
MATCHING(PlainShashinKanji, u"写真", CMatchOptions(), -1);  // the hits romaji finds, by their kanji
MATCHING(RomajiShashin, u"shashin", Romaji(), -1);
MATCHING(RomajiShashinFirst, u"shashin", Romaji(), -1, false);
MATCHING(RegexNoHit, u"q[0-9]+x", Regex(), 0);
MATCHING(Regex100kHits, u"_0", Regex(), 100000);
#undef MATCHING

void MatchNameManyStars(benchmark::State& state)
{
    std::u16string pattern;
    for (int i = 0; i < 60; ++i)
        pattern += u"*a";
    pattern += u"*b";
    const std::u16string name(259, u'a');
    for (auto _ : state)
        benchmark::DoNotOptimize(MatchName(pattern, name));
}
BENCHMARK(MatchNameManyStars)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
