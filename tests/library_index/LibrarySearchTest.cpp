// The search across the library gives exactly the one-catalog search's hits, catalog after
// catalog, whether the index answers (by its trigram lists or by reading all its blocks)
// or the catalogs are read from their files.
#include "LibraryFixture.h"

using namespace libraryfixture;

namespace {

// Patterns of every kind: literal runs long enough for the index and too short for it,
// "?" and "*" inside, runs across units of different widths, none at all.
std::u16string RandomPattern(std::mt19937& rng)
{
    std::u16string text = RandomText(rng, ALPHABET + u"*?", 5, 1);
    return text;
}

}  // namespace

TEST(LibrarySearch, SameHitsInTheSameOrderAsTheOneCatalogSearch)
{
    CTempDir dir;
    std::mt19937 rng(11);
    std::u16string error;
    auto library = CCatalogLibrary::Open(dir / "lib", error);
    ASSERT_TRUE(library);
    // Small catalogs and ones of many blocks; an empty one too.
    const int sizes[] = {0, 3, 40, 200, 1500, 5000};
    for (size_t i = 0; i < std::size(sizes); ++i) {
        const std::string path = dir / ("c" + std::to_string(i) + ".qdx");
        if (sizes[i] == 0)
            WriteFileBytes(path, "");
        else
            WriteRandomCatalog(path, rng, sizes[i]);
        CLibraryAddOptions options;
        options.label = RandomText(rng, u"xyz", 3, 1) + std::u16string(1, char16_t(u'0' + i));
        ASSERT_TRUE(library->Add(path, options, error));
    }
    const std::vector<CLibraryCatalog> catalogs = library->Catalogs(error);
    const CIndexUpdateOutcome built = Reindex(library->Folder(), catalogs);
    ASSERT_EQ(built.m_rebuilt, int(catalogs.size()));
    ASSERT_TRUE(built.m_problems.empty());
    std::vector<std::u16string> patterns = {u"*",   u"a",    u"ab",   u"日本", u"\U0001F600", u"é.",    u"a?b",
                                            u"日?", u"*ba*", u"本*a", u"ab.é", u"zzz",        u"a*b*日"};
    for (int i = 0; i < 60; ++i)
        patterns.push_back(RandomPattern(rng));
    for (const std::u16string& text : patterns) {
        for (auto [folders, files] : {std::pair{true, true}, {true, false}, {false, true}}) {
            const std::vector<CFlatHit> expected = Reference(catalogs, text, folders, files);
            CLibrarySearchOutcome indexed, scanned;
            EXPECT_EQ(Search(catalogs, library->Folder(), text, folders, files, true, &indexed), expected);
            EXPECT_EQ(Search(catalogs, library->Folder(), text, folders, files, false, &scanned), expected);
            EXPECT_EQ(indexed.m_indexedCatalogs, int64_t(catalogs.size()));
            EXPECT_EQ(scanned.m_scannedCatalogs, int64_t(catalogs.size()));
            EXPECT_EQ(indexed.m_hits, int64_t(expected.size()));
        }
    }
}

TEST(LibrarySearch, TheSinkStopsTheSearchAndCancelEndsIt)
{
    CTempDir dir;
    std::mt19937 rng(2);
    std::u16string error;
    auto library = CCatalogLibrary::Open(dir / "lib", error);
    for (int i = 0; i < 3; ++i) {
        WriteRandomCatalog(dir / ("c" + std::to_string(i) + ".qdx"), rng, 2000);
        library->Add(dir / ("c" + std::to_string(i) + ".qdx"), {}, error);
    }
    const auto catalogs = library->Catalogs(error);
    Reindex(library->Folder(), catalogs);
    const std::vector<CFlatHit> all = Reference(catalogs, u"a", true, true);
    ASSERT_GT(all.size(), 1000u);
    for (const bool useIndex : {true, false}) {
        CLibrarySearchRequest request;
        request.m_strText = u"a";
        request.m_bUseIndex = useIndex;
        request.m_strLibraryFolder = library->Folder();
        std::vector<CFlatHit> first;
        std::atomic<bool> cancel{false};
        CProgressCounters progress;
        const auto outcome = SearchLibrary(
            catalogs, request,
            [&](const CLibraryCatalog& c, const CLibraryHit& h) {
                first.push_back({c.m_id, h.m_strPath, h.m_bFolder});
                return first.size() < 1000;
            },
            cancel, progress);
        EXPECT_TRUE(outcome.m_bCut);
        EXPECT_EQ(first, std::vector<CFlatHit>(all.begin(), all.begin() + 1000));
        cancel = true;
        first.clear();
        EXPECT_TRUE(SearchLibrary(
                        catalogs, request, [&](auto&, auto&) { return true; }, cancel, progress)
                        .m_bCut);
    }
}

// A pattern without a literal run of three bytes reads every block of a part, several
// threads sharing the blocks: the hits and their order are the one-thread search's, also
// when the sink stops it part-way through a catalog (while other threads read ahead).
TEST(LibrarySearch, EveryBlockReadWithManyThreadsGivesTheOneThreadHits)
{
    CTempDir dir;
    std::mt19937 rng(5);
    std::u16string error;
    auto library = CCatalogLibrary::Open(dir / "lib", error);
    ASSERT_TRUE(library);
    for (const int entries : {40000, 3, 25000}) {  // 80 and 50 blocks of 512, and one
        const std::string path = dir / ("c" + std::to_string(entries) + ".qdx");
        WriteRandomCatalog(path, rng, entries);
        ASSERT_TRUE(library->Add(path, {}, error));
    }
    const std::vector<CLibraryCatalog> catalogs = library->Catalogs(error);
    ASSERT_TRUE(Reindex(library->Folder(), catalogs).m_problems.empty());
    for (const std::u16string text : {u"a", u"*", u"日?", u"\U0001F600", u"zq"}) {
        const std::vector<CFlatHit> expected = Reference(catalogs, text, true, true);
        for (const int threads : {1, 2, 7}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            CLibrarySearchOutcome outcome;
            EXPECT_EQ(Search(catalogs, library->Folder(), text, true, true, true, &outcome, threads), expected);
            EXPECT_EQ(outcome.m_indexedCatalogs, int64_t(catalogs.size()));
            EXPECT_EQ(outcome.m_hits, int64_t(expected.size()));
        }
    }
    const std::vector<CFlatHit> all = Reference(catalogs, u"a", true, true);
    for (const size_t stopAt : {size_t(1000), size_t(30000)}) {
        ASSERT_GT(all.size(), stopAt);
        CLibrarySearchRequest request;
        request.m_strText = u"a";
        request.m_strLibraryFolder = library->Folder();
        request.m_nThreads = 4;
        std::vector<CFlatHit> first;
        const std::atomic<bool> never{false};
        CProgressCounters progress;
        const CLibrarySearchOutcome outcome = SearchLibrary(
            catalogs, request,
            [&](const CLibraryCatalog& c, const CLibraryHit& h) {
                first.push_back({c.m_id, h.m_strPath, h.m_bFolder});
                return first.size() < stopAt;
            },
            never, progress);
        EXPECT_TRUE(outcome.m_bCut);
        EXPECT_EQ(first, std::vector<CFlatHit>(all.begin(), all.begin() + ptrdiff_t(stopAt)));
    }
}

// Names from a wide alphabet hold far more distinct trigrams than the part writer's table of
// keys has room for at first, so it grows several times while blocks are written: every
// key must keep all its blocks through that, and the search all its hits.
TEST(LibrarySearch, ManyDistinctTrigramsKeepAllTheirBlocks)
{
    CTempDir dir;
    std::mt19937 rng(23);
    std::u16string wide;
    for (char16_t u = u'0'; u <= u'z'; ++u)
        wide += u;
    for (char16_t u = 0x4E00; u < 0x4E60; ++u)
        wide += u;
    std::u16string error;
    auto library = CCatalogLibrary::Open(dir / "lib", error);
    ASSERT_TRUE(library);
    const std::string path = dir / "wide.qdx";
    WriteRandomCatalog(path, rng, 6000, wide);
    ASSERT_TRUE(library->Add(path, {}, error));
    const std::vector<CLibraryCatalog> catalogs = library->Catalogs(error);
    ASSERT_EQ(Reindex(library->Folder(), catalogs).m_rebuilt, 1);
    // Runs cut from the catalog's own names (so each has hits, in blocks all over the part)
    // and random ones (mostly none).
    const std::vector<CFlatHit> all = Reference(catalogs, u"*", true, true);
    ASSERT_GT(all.size(), 5000u);
    std::vector<std::u16string> patterns;
    for (int i = 0; i < 40; ++i) {
        const std::u16string& name = all[rng() % all.size()].path;
        const size_t length = 3 + rng() % 3;
        if (name.size() > length + 1)
            patterns.push_back(name.substr(1 + rng() % (name.size() - length - 1), length));
        patterns.push_back(RandomText(rng, wide, 4, 3));
    }
    int found = 0;
    for (const std::u16string& text : patterns) {
        if (text.find(u'\\') != std::u16string::npos)
            continue;
        const std::vector<CFlatHit> expected = Reference(catalogs, text, true, true);
        found += expected.empty() ? 0 : 1;
        EXPECT_EQ(Search(catalogs, library->Folder(), text, true, true, true), expected);
    }
    EXPECT_GT(found, 20);
}
