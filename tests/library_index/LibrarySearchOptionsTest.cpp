// The search across the library with every option of the one-catalog search (folding,
// regular expressions, romaji, the filter, a start folder, the names tested), alone and
// together: catalog after catalog exactly the one-catalog search's hits in its order, with the
// index, without it, and with every block read by several threads.
#include "LibraryFixture.h"

using namespace libraryfixture;

namespace {

// Words whose forms differ only by case, width or kana, romaji's readings and a kanji word,
// so that every option changes which names match.
const std::u16string WORDS[] = {u"写真", u"しゃしん", u"シャシン", u"ｼｬｼﾝ", u"Photo", u"photo", u"PHOTO", u"ａｂ",
                                u"ab",   u"AB",       u"x",        u"日本", u"nihon", u"é",     u"É"};
const std::u16string EXTENSIONS[] = {u"", u".mkv", u".MKV", u".txt", u".tar.gz", u".jpg"};
constexpr uint64_t GIB = uint64_t(1) << 30;
constexpr uint64_t YEAR_2000 = 125911584000000000;  // FILETIME of 2000-01-01 00:00 UTC
constexpr uint64_t YEAR = 315360000000000;          // 365 days of 100 ns

template <typename T, size_t N> const T& Pick(std::mt19937& rng, const T (&items)[N]) { return items[rng() % N]; }

std::u16string RandomName(std::mt19937& rng)
{
    std::u16string name;
    for (unsigned words = 1 + rng() % 3; words > 0; --words)
        name += Pick(rng, WORDS);
    return name + Pick(rng, EXTENSIONS);
}

uint32_t RandomAttributes(std::mt19937& rng)
{
    constexpr uint32_t BITS[] = {FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILTER_ATTRIBUTE_SYSTEM,
                                 FILTER_ATTRIBUTE_ARCHIVE};
    uint32_t attributes = 0;
    for (const uint32_t bit : BITS)
        if (rng() % 3 == 0)
            attributes |= bit;
    return attributes;
}

// A random tree of about entries entries with sizes around a gigabyte, write times over
// thirty years and every attribute; its first folders are named so that --from finds them.
void WriteRichCatalog(const std::string& path, std::mt19937& rng, int entries)
{
    testtree::CTestTree tree;
    tree.Root().m_findData.names = tree.Root().Arena().Add(RandomName(rng), {});
    std::vector<CFolderInfo*> folders{&tree.Root()};
    auto stamp = [&](CFileInfo& entry, uint32_t kind) {
        entry.m_findData.dwFileAttributes = kind | RandomAttributes(rng);
        entry.m_findData.ftLastWriteTime = FILETIME::FromValue(YEAR_2000 + rng() % 30 * YEAR + rng());
    };
    for (const char16_t* name : {u"Photo", u"ab"})
        if (rng() % 4 != 0)
            stamp(*folders.emplace_back(&tree.AddFolder(tree.Root(), name)), FILE_ATTRIBUTE_DIRECTORY);
    constexpr uint64_t SIZES[] = {0, 1, 999, GIB - 1, GIB, GIB + 1, 5 * GIB};
    for (int i = 0; i < entries; ++i) {
        CFolderInfo* parent = folders[rng() % folders.size()];
        if (rng() % 6 == 0) {
            CFolderInfo& folder = tree.AddFolder(*parent, RandomName(rng));
            stamp(folder, FILE_ATTRIBUTE_DIRECTORY);
            folders.push_back(&folder);
        } else {
            stamp(tree.AddFile(*parent, RandomName(rng), Pick(rng, SIZES) + (rng() % 2 ? rng() % 4096 : 0)),
                  FILE_ATTRIBUTE_NORMAL);
        }
    }
    tree.Store(path);
}

const std::u16string TEXTS[] = {u"photo", u"写真",   u"ab",      u"*",     u"",     u"sha", u"ｼｬ",   u"p?oto", u"^ph",
                                u"o$",    u"(a|b)b", u"shashin", u"nihon", u"しゃ", u"(",   u"ab.é", u"*.mkv"};

CSearchFilterText RandomFilter(std::mt19937& rng)
{
    const CSearchFilterText filters[] = {
        {},
        {.m_sizes = {u"+1G"}},
        {.m_extensions = {u"mkv"}},
        {.m_sizes = {u"+1G"}, .m_extensions = {u"mkv"}},
        {.m_sizes = {u"-1k", u"+0"}},
        {.m_extensions = {u"tar.gz,jpg"}},
        {.m_newer = {u"2015-01-01"}},
        {.m_newer = {u"2005-01-01"}, .m_older = {u"2020-06-30 12:00"}},
        {.m_attributes = {u"hidden"}},
        {.m_attributes = {u"-readonly,system"}},
        {.m_sizes = {u"+1G"}, .m_newer = {u"2010-01-01"}, .m_attributes = {u"no-hidden"}},
    };
    return Pick(rng, filters);
}

CQuery RandomQuery(std::mt19937& rng)
{
    CQuery query;
    query.text = Pick(rng, TEXTS);
    for (const CMatchOptionInfo& option : MatchOptionList())
        query.options.*option.m_pMember = rng() % 3 == 0;
    if (query.options.m_bRomaji)
        query.options.m_bRegex = false;  // never both (CanCombine)
    query.filter = RandomFilter(rng);
    const std::optional<std::u16string> starts[] = {std::nullopt, std::nullopt, u"\\photo",
                                                    u"\\AB\\",    u"\\nosuch",  u"\\"};
    query.from = Pick(rng, starts);
    const std::pair<bool, bool> types[] = {{true, true}, {true, false}, {false, true}};
    std::tie(query.folders, query.files) = Pick(rng, types);
    return query;
}

struct CRichLibrary {
    CTempDir dir;
    std::unique_ptr<CCatalogLibrary> library;
    std::vector<CLibraryCatalog> catalogs;

    explicit CRichLibrary(std::initializer_list<int> sizes)
    {
        std::mt19937 rng(23);
        std::u16string error;
        library = CCatalogLibrary::Open(dir / "lib", error);
        int i = 0;
        for (const int entries : sizes) {
            const std::string path = dir / ("c" + std::to_string(i++) + ".qdx");
            WriteRichCatalog(path, rng, entries);
            library->Add(path, {}, error);
        }
        catalogs = library->Catalogs(error);
        Reindex(library->Folder(), catalogs);
    }
};

}  // namespace

TEST(LibrarySearchOptions, EveryOptionAloneAndTogetherGivesTheOneCatalogHitsInOrder)
{
    CRichLibrary s({3, 300, 1200, 2500});
    ASSERT_EQ(s.catalogs.size(), 4u);
    std::vector<CQuery> queries;
    // Each option and filter alone on a text it changes, then random combinations.
    for (const CMatchOptionInfo& option : MatchOptionList()) {
        for (const char16_t* text : {u"photo", u"ｼｬ", u"shashin", u"(a|b)b"}) {
            CQuery query{.text = text};
            query.options.*option.m_pMember = true;
            queries.push_back(query);
        }
    }
    std::mt19937 rng(3);
    for (int i = 0; i < 11; ++i)
        queries.push_back({.text = u"", .filter = RandomFilter(rng)});
    queries.push_back({.text = u"photo", .from = u"\\Photo"});
    queries.push_back({.text = u"*", .options = {.m_bIgnoreCase = true}, .from = u"\\ab\\"});
    for (int i = 0; i < 250; ++i)
        queries.push_back(RandomQuery(rng));
    size_t withHits = 0;
    for (const CQuery& query : queries) {
        SCOPED_TRACE(Describe(query));
        const std::optional<std::vector<CFlatHit>> expected = Reference(s.catalogs, query);
        CLibrarySearchOutcome indexed, scanned;
        const std::vector<CFlatHit> fromIndex = Search(s.catalogs, s.library->Folder(), query, true, &indexed);
        const std::vector<CFlatHit> fromFiles = Search(s.catalogs, s.library->Folder(), query, false, &scanned);
        if (!expected) {
            EXPECT_FALSE(indexed.m_strError.empty());
            EXPECT_TRUE(fromIndex.empty());
            continue;
        }
        EXPECT_TRUE(indexed.m_strError.empty());
        EXPECT_EQ(fromIndex, *expected);
        EXPECT_EQ(fromFiles, *expected);
        EXPECT_EQ(indexed.m_hits, int64_t(expected->size()));
        EXPECT_TRUE(indexed.m_problems.empty());
        if (!query.from) {
            EXPECT_EQ(indexed.m_indexedCatalogs, int64_t(s.catalogs.size()));
        }
        withHits += !expected->empty();
    }
    EXPECT_GT(withHits, queries.size() / 3);  // the queries find something, so the test tests
}

// Folding and expressions keep scratch space in their pattern: with every block read by
// several threads, each has its own, and the hits and their order stay the one-thread ones.
TEST(LibrarySearchOptions, FoldedAndRegexSearchesReadByManyThreadsGiveTheOneThreadHits)
{
    CRichLibrary s({30000, 20});  // about 60 blocks of 512, and one
    const CQuery queries[] = {
        {.text = u"photo", .options = {.m_bIgnoreCase = true, .m_bWidth = true}},
        {.text = u"しゃ", .options = {.m_bWidth = true, .m_bKana = true}},
        {.text = u"^(ab|x)", .options = {.m_bIgnoreCase = true, .m_bRegex = true}},
        {.text = u"shashin", .options = {.m_bRomaji = true}},
        {.text = u"*", .filter = {.m_sizes = {u"+1G"}, .m_extensions = {u"mkv"}}},
    };
    for (const CQuery& query : queries) {
        SCOPED_TRACE(Describe(query));
        const std::optional<std::vector<CFlatHit>> expected = Reference(s.catalogs, query);
        ASSERT_TRUE(expected);
        ASSERT_FALSE(expected->empty());
        for (const int threads : {1, 3, 8}) {
            CLibrarySearchOutcome outcome;
            EXPECT_EQ(Search(s.catalogs, s.library->Folder(), query, true, &outcome, threads), *expected) << threads;
            EXPECT_EQ(outcome.m_indexedCatalogs, 2);
        }
    }
}

// Each hit carries its entry's size and write time as stored, for the lines that show them.
TEST(LibrarySearchOptions, HitsCarryTheSizeAndWriteTimeOfTheirRecords)
{
    CRichLibrary s({800});
    CCatalogLoad load = LoadCatalog(s.catalogs[0].m_strPath);
    ASSERT_TRUE(load.m_pRoot);
    CSearchResultList all;
    const std::atomic<bool> never{false};
    SearchFolder(*load.m_pRoot, CNamePattern(u"*"), true, true, never, all);
    std::vector<std::pair<uint64_t, uint64_t>> expected;  // size, write time
    for (const CSearchResult& r : all) {
        const CFileInfo* entry = r.IsFolderHit() ? r.m_pFolder : r.m_pItem;
        expected.emplace_back(r.IsFolderHit() ? 0 : entry->m_findData.FileSize(),
                              entry->m_findData.ftLastWriteTime.Value());
    }
    ASSERT_GT(expected.size(), 800u);
    for (const bool useIndex : {true, false}) {
        CLibrarySearchRequest request;
        request.m_bUseIndex = useIndex;
        request.m_strLibraryFolder = s.library->Folder();
        CProgressCounters progress;
        std::vector<std::pair<uint64_t, uint64_t>> got;
        SearchLibrary(
            s.catalogs, request,
            [&](const CLibraryCatalog&, const CLibraryHit& hit) {
                got.emplace_back(hit.m_size, hit.m_writeTime);
                return true;
            },
            never, progress);
        EXPECT_EQ(got, expected) << useIndex;
    }
}

// A regular expression that gives up on a name ends that catalog's search with the message
// of the one-catalog search; the next catalog is searched all the same.
TEST(LibrarySearchOptions, AnExpressionThatGivesUpIsACatalogsProblem)
{
    CTempDir dir;
    std::vector<CLibraryCatalog> catalogs;
    for (int i = 0; i < 2; ++i) {
        testtree::CTestTree tree;
        tree.AddFile(tree.Root(), i == 0 ? std::u16string(60, u'a') + u"!" : u"aaaa");
        const std::string path = dir / ("c" + std::to_string(i) + ".qdx");
        tree.Store(path);
        CLibraryCatalog c;
        c.m_id = i + 1;
        c.m_strPath = path;
        catalogs.push_back(c);
    }
    const CQuery query{.text = u"^(a+)+$", .options = {.m_bRegex = true}};
    CLibrarySearchOutcome outcome;
    const std::vector<CFlatHit> hits = Search(catalogs, dir / "lib", query, false, &outcome);
    ASSERT_EQ(outcome.m_problems.size(), 1u);
    EXPECT_EQ(outcome.m_problems[0].m_catalogId, 1);
    EXPECT_EQ(hits, (std::vector<CFlatHit>{{2, u"\\aaaa", false}}));
}

// A name found only through its option, alone among thousands that are not: the index may
// not take the text's own bytes as keys where the option matches other bytes. Each case is
// searched with the index and against the one-catalog search.
TEST(LibrarySearchOptions, ANameFoundOnlyThroughItsOptionIsFoundWithTheIndex)
{
    CTempDir dir;
    const std::u16string needles[] = {u"REPORT_2024.PDF", u"ｼｬｼﾝ.jpg", u"しゃしん.png", u"写真.gif", u"Kelvin.txt"};
    testtree::CTestTree tree;
    for (int i = 0; i < 6000; ++i) {
        tree.AddFile(tree.Root(), u"file" + std::u16string(1, char16_t(u'a' + i % 26)) + u".dat");
        if (i % 1500 == 700)
            tree.AddFile(tree.Root(), needles[i / 1500]);
    }
    tree.AddFile(tree.Root(), needles[4]);
    std::u16string error;
    auto library = CCatalogLibrary::Open(dir / "lib", error);
    ASSERT_TRUE(library);
    tree.Store(dir / "c.qdx");
    ASSERT_TRUE(library->Add(dir / "c.qdx", {}, error));
    const std::vector<CLibraryCatalog> catalogs = library->Catalogs(error);
    ASSERT_TRUE(Reindex(library->Folder(), catalogs).m_problems.empty());
    const CQuery queries[] = {
        {.text = u"report_2024", .options = {.m_bIgnoreCase = true}},
        {.text = u"rt_2024.pdf", .options = {.m_bIgnoreCase = true}},
        {.text = u"\u212Aelvin", .options = {.m_bIgnoreCase = true}},  // KELVIN SIGN folds as k
        {.text = u"シャシン", .options = {.m_bWidth = true}},
        {.text = u"シャシン.png", .options = {.m_bKana = true}},
        {.text = u"ｼｬｼﾝ.png", .options = {.m_bWidth = true, .m_bKana = true}},
        {.text = u"REP.RT_2024", .options = {.m_bRegex = true}},
        {.text = u"shashin", .options = {.m_bRomaji = true}},
    };
    for (const CQuery& query : queries) {
        SCOPED_TRACE(Describe(query));
        const std::optional<std::vector<CFlatHit>> expected = Reference(catalogs, query);
        ASSERT_TRUE(expected);
        ASSERT_FALSE(expected->empty());
        for (const int threads : {1, 4})
            EXPECT_EQ(Search(catalogs, library->Folder(), query, true, nullptr, threads), *expected) << threads;
    }
}
