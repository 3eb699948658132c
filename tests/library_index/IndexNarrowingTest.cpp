// What the name index narrows a search to, beyond the plain text: the literal text of a
// regular expression, romaji's words, any case of the text, the filter's extensions, and
// the sizes and write times each block's records span. Whatever it asks of a part must let
// every name through that the one-catalog search would take (else a hit is lost), and must
// leave out blocks that cannot hold one (else the index does not narrow at all).
#include "CatalogRecords.h"
#include "IndexManifest.h"
#include "IndexPart.h"
#include "LibraryFixture.h"
#include "NameRegex.h"
#include "NameTrigrams.h"

#include <algorithm>

using namespace libraryfixture;

namespace {

std::u16string Itself(char16_t u) { return std::u16string(1, u); }

struct CExpressionCase {
    const char16_t* regex;
    bool ignoreCase;
    std::vector<std::u16string> admitted;  // names it matches: let through
    std::vector<std::u16string> ruledOut;  // names it does not match that the query leaves out
};

}  // namespace

// A table of expressions: the names each matches are let through, and the ones it leaves
// out show what it asks for (an expression that asks for nothing leaves none out).
TEST(IndexQuery, AnExpressionAsksForTheTextEveryMatchHolds)
{
    const CExpressionCase cases[] = {
        {u"abc", false, {u"xabcx"}, {u"abx", u"ab_c"}},
        {u"abc.*def", false, {u"abc__def"}, {u"abc", u"def"}},
        {u"(?:jpg|png)$", false, {u"a.png", u"b.jpg"}, {u"a.gif"}},
        {u"写真(集|家)", false, {u"写真集", u"古い写真家"}, {u"写真", u"集家"}},
        {u"x[0-3]yz", false, {u"x2yz"}, {u"x9yz"}},
        {u"(abc)+d", false, {u"abcabcd"}, {u"abd"}},
        {u"a\\.txt$", false, {u"a.txt"}, {u"a_txt"}},
        {u"\\x41BC|\\x{65E5}本語", false, {u"ABC", u"日本語"}, {u"abc", u"日本"}},
        {u"[^a]bcd\\b", false, {u"xbcd"}, {u"bc"}},
        {u"(?<year>2024)_(?=a)a\\d", false, {u"2024_a1"}, {u"2023_a1"}},
        {u"(?#note)abc(?:d|e)?", false, {u"abc", u"abcd"}, {u"ab"}},
        {u"(?<n>abc)\\1", false, {u"abcabc"}, {u"ab"}},
        {u"ab{1}c", false, {u"abc"}, {u"ab"}},
        // Ignoring case, only units without another case count: letters cut the runs.
        {u"Photo_2024", true, {u"PHOTO_2024", u"photo_2024"}, {u"photo_2023"}},
        {u"写真.*ABC", true, {u"写真abc"}, {u"写abc"}},
        // Asks for nothing: too short, optional, repeated, or syntax not read for sure.
        {u"ab?c", false, {u"ac"}, {}},
        {u"foo|ba", false, {u"ba"}, {}},
        {u"(abc)*", false, {u"x"}, {}},
        {u"(?i)abc", false, {u"ABC"}, {}},
        {u"\\Qabc\\E", false, {u"abc"}, {}},
        {u"(?<n>abc)\\k<n>", false, {u"abcabc"}, {}},
        {u"abc{2}", false, {u"abcc"}, {}},
        {u"a{,3}bcd", false, {u"a{,3}bcd"}, {}},
        {u"Photo", true, {u"pHoTo"}, {}},
    };
    for (const CExpressionCase& c : cases) {
        SCOPED_TRACE(std::string(c.regex, c.regex + std::char_traits<char16_t>::length(c.regex)).c_str());
        const CNameRegex::CBuild build = CNameRegex::Compile(c.regex, c.ignoreCase);
        ASSERT_TRUE(build.m_pRegex);
        const CKeyQuery query = RegexQuery(c.regex, c.ignoreCase ? AnyCaseVariants() : UnitVariants(Itself));
        EXPECT_EQ(query.Narrows(), !c.ruledOut.empty());
        for (const std::u16string& name : c.admitted) {
            EXPECT_TRUE(build.m_pRegex->Search(name));  // the table's own check
            EXPECT_TRUE(query.Admits(NameKeys(name)));
        }
        for (const std::u16string& name : c.ruledOut) {
            EXPECT_FALSE(build.m_pRegex->Search(name));
            EXPECT_FALSE(query.Admits(NameKeys(name)));
        }
    }
}

namespace {

// Units that meet each other across widths and cases: ASCII letters with their other cases
// beyond ASCII (the Kelvin sign folds to k, the long s to s), a two-byte letter, kanji.
const std::u16string UNITS = u"abkKsS\u212A\u017F\u00E9\u00C9写真_.1";

std::u16string RandomAtom(std::mt19937& rng, int depth);

std::u16string RandomSequence(std::mt19937& rng, int depth)
{
    static const char16_t* const QUANTIFIERS[] = {u"",  u"",    u"",      u"",      u"?",  u"*",
                                                  u"+", u"{2}", u"{0,1}", u"{1,3}", u"??", u"+?"};
    std::u16string out;
    for (unsigned n = 1 + rng() % 4; n > 0; --n)
        out += RandomAtom(rng, depth) + QUANTIFIERS[rng() % std::size(QUANTIFIERS)];
    return out;
}

std::u16string RandomAtom(std::mt19937& rng, int depth)
{
    static const char16_t* const OTHERS[] = {u".", u"[ab]", u"[a-c]", u"[^a]", u"\\d",    u"\\w",   u"^",
                                             u"$", u"\\b",  u"\\x61", u"\\.",  u"[写真]", u"(?=a)", u"\\x{5199}"};
    const unsigned kind = rng() % 10;
    if (kind < 5 || depth > 2) {
        std::u16string run;
        for (unsigned n = 1 + rng() % 4; n > 0; --n) {
            const char16_t u = UNITS[rng() % UNITS.size()];
            if (u == u'.')
                run += u'\\';
            run += u;
        }
        return run;
    }
    if (kind < 8)
        return OTHERS[rng() % std::size(OTHERS)];
    const std::u16string open = rng() % 2 ? u"(?:" : u"(";
    return open + RandomSequence(rng, depth + 1) + u"|" + RandomSequence(rng, depth + 1) + u")";
}

}  // namespace

// Random expressions against random names: every name an expression matches (as the search
// tests it, case ignored or not) is let through by its query.
TEST(IndexQuery, ARandomExpressionLetsThroughEveryNameItMatches)
{
    std::mt19937 rng(41);
    size_t matched = 0, narrowing = 0;
    for (int i = 0; i < 600; ++i) {
        std::u16string regex = RandomSequence(rng, 0);
        if (rng() % 4 == 0)
            regex += u"|" + RandomSequence(rng, 0);
        const bool ignoreCase = rng() % 2;
        const CNameRegex::CBuild build = CNameRegex::Compile(regex, ignoreCase);
        if (!build.m_pRegex)
            continue;
        const CKeyQuery query = RegexQuery(regex, ignoreCase ? AnyCaseVariants() : UnitVariants(Itself));
        narrowing += query.Narrows();
        for (int n = 0; n < 200; ++n) {
            const std::u16string name = RandomText(rng, UNITS, 14);
            if (!build.m_pRegex->Search(name))
                continue;
            ++matched;
            ASSERT_TRUE(query.Admits(NameKeys(name)))
                << "expression " << std::string(regex.begin(), regex.end()) << " case " << ignoreCase;
        }
    }
    EXPECT_GT(matched, 2000u);   // the expressions match, so the test tests
    EXPECT_GT(narrowing, 100u);  // and ask for something
}

namespace {

// Words whose forms differ only by case, width or kana, romaji's readings, and extensions in
// any case.
const std::u16string WORDS[] = {u"写真",  u"しゃしん", u"シャシン", u"ｼｬｼﾝ",   u"Photo",
                                u"photo", u"PHOTO",    u"report",   u"REPORT", u"s\u017Fk\u212A",
                                u"_1",    u"日本",     u"nihon",    u"é",      u"É"};
const std::u16string EXTENSIONS[] = {u"", u".mkv", u".MKV", u".m\u212Av", u".txt", u".tar.gz", u".Jpg"};

std::u16string RandomWordName(std::mt19937& rng)
{
    std::u16string name;
    for (unsigned n = 1 + rng() % 3; n > 0; --n)
        name += WORDS[rng() % std::size(WORDS)];
    return name + EXTENSIONS[rng() % std::size(EXTENSIONS)];
}

CLibrarySearchRequest Request(std::u16string_view text, const CMatchOptions& options,
                              const std::vector<std::u16string>& extensions)
{
    CLibrarySearchRequest request;
    request.m_strText = std::u16string(text);
    request.m_options = options;
    for (const std::u16string& e : extensions)
        request.m_filter.AddExtension(e);
    return request;
}

}  // namespace

// Every option of the search and the filter's extensions, as the library search asks the
// index: a name the one-catalog search takes is let through, and the searches the index can
// narrow leave names out.
TEST(IndexQuery, TheLibrarySearchsQueryLetsThroughEveryNameTheSearchTakes)
{
    const struct {
        const char16_t* text;
        CMatchOptions options;
        std::vector<std::u16string> extensions;
        std::vector<std::u16string> ruledOut;  // empty: the query narrows nothing
    } cases[] = {
        {u"写真", {}, {}, {u"写.jpg"}},
        {u"shashin", {.m_bRomaji = true}, {}, {u"photo.jpg", u"しゃし"}},
        {u"nihon", {.m_bRomaji = true}, {}, {u"photo"}},
        {u"report", {.m_bIgnoreCase = true}, {}, {u"repo.txt", u"photo"}},
        {u"ssk", {.m_bIgnoreCase = true}, {}, {u"ss.txt"}},
        {u"", {}, {u"mkv"}, {u"a.mp4", u"mkv"}},
        {u"photo", {.m_bIgnoreCase = true}, {u"mkv", u"tar.gz"}, {u"photo.txt", u"report.mkv"}},
        {u"^(Photo|写真).*\\.txt$", {.m_bRegex = true}, {}, {u"report.txt"}},
        {u"写真", {.m_bWidth = true}, {}, {}},
        {u"shashin", {.m_bKana = true, .m_bRomaji = true}, {}, {}},
        {u"", {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Describe({.text = c.text, .options = c.options}));
        const CKeyQuery query = LibrarySearchQuery(Request(c.text, c.options, c.extensions), &TestRomaji());
        EXPECT_EQ(query.Narrows(), !c.ruledOut.empty());
        for (const std::u16string& name : c.ruledOut)
            EXPECT_FALSE(query.Admits(NameKeys(name)));
    }

    std::mt19937 rng(7);
    const std::u16string texts[] = {u"photo",    u"PHOTO", u"写真", u"sha", u"shashin", u"nihon", u"*.mkv", u"p?oto",
                                    u"(a|写)真", u"^Ph",   u"ssk",  u"SSK", u"report",  u"é",     u"ｼｬｼﾝ",  u"_1.t"};
    const std::vector<std::u16string> extensionLists[] = {{}, {}, {u"mkv"}, {u"MKV", u"txt"}, {u"tar.gz"}, {u"jpg"}};
    size_t taken = 0;
    for (int i = 0; i < 300; ++i) {
        CMatchOptions options;
        for (const CMatchOptionInfo& option : MatchOptionList())
            options.*option.m_pMember = rng() % 3 == 0;
        if (options.m_bRomaji)
            options.m_bRegex = false;
        const std::u16string text = texts[rng() % std::size(texts)];
        const CLibrarySearchRequest request = Request(text, options, extensionLists[rng() % 6]);
        const CPreparedPattern prepared = PrepareSearchPattern(text, options, &TestRomaji());
        if (!prepared.m_pattern)
            continue;  // not an expression PCRE2 takes
        const CKeyQuery query = LibrarySearchQuery(request, &TestRomaji());
        for (int n = 0; n < 100; ++n) {
            const std::u16string name = RandomWordName(rng);
            if (!prepared.m_pattern->Matches(name) || !request.m_filter.AcceptsFile(name, 0, 0, 0))
                continue;
            ++taken;
            ASSERT_TRUE(query.Admits(NameKeys(name))) << Describe({.text = text, .options = options});
        }
    }
    EXPECT_GT(taken, 1000u);
}

namespace {

// Regions of a catalog, each a folder of about 2500 entries (some blocks) of one kind:
// its own words, extension, sizes and write times, so that what a block holds differs from
// region to region as it does on real disks (a folder of photos, one of films).
struct CTheme {
    std::vector<std::u16string> words;
    std::u16string extension;
    uint64_t leastSize, sizeSpread;
    uint64_t year;  // write times within that year (from 2000)
    bool folders;   // only folders
};

constexpr uint64_t GIB = uint64_t(1) << 30;
constexpr uint64_t YEAR_2000 = 125911584000000000;  // FILETIME of 2000-01-01 00:00 UTC
constexpr uint64_t DAY = 864000000000;              // of 100 ns
constexpr uint64_t YEAR = 365 * DAY;

const CTheme THEMES[] = {
    {{u"写真", u"旅行", u"_"}, u".jpg", 1000, 100000, 5, false},
    {{u"Photo", u"Report", u"-"}, u".MKV", GIB, 4 * GIB, 15, false},
    {{u"しゃしん", u"シャシン", u"ｼｬｼﾝ", u" "}, u".txt", 0, 999, 20, false},
    {{u"notes", u"ab_12", u"+"}, u".tar.gz", 10000000, 10, 10, false},
    {{u"Archive", u"古い"}, u"", 0, 0, 8, true},
};

void WriteThemedCatalog(const std::string& path, std::mt19937& rng, int regions, int firstTheme)
{
    testtree::CTestTree tree;
    tree.Root().m_findData.names = tree.Root().Arena().Add(u"top", {});
    for (int r = 0; r < regions; ++r) {
        const CTheme& theme = THEMES[size_t(r + firstTheme) % std::size(THEMES)];  // each as often
        auto name = [&] {
            std::u16string n;
            for (unsigned w = 1 + rng() % 3; w > 0; --w)
                n += theme.words[rng() % theme.words.size()];
            return n + std::u16string(1, char16_t(u'0' + rng() % 10));
        };
        auto stamp = [&](CFileInfo& entry) {
            entry.m_findData.ftLastWriteTime =
                FILETIME::FromValue(YEAR_2000 + theme.year * YEAR + YEAR / 2 + (rng() % 150) * DAY + rng());
        };
        CFolderInfo* region = &tree.AddFolder(tree.Root(), name());
        stamp(*region);
        std::vector<CFolderInfo*> folders{region};
        for (int i = 0; i < 2500; ++i) {
            CFolderInfo* parent = folders[rng() % folders.size()];
            if (theme.folders || rng() % 50 == 0) {
                folders.push_back(&tree.AddFolder(*parent, name()));
                stamp(*folders.back());
            } else {
                const uint64_t size = theme.leastSize + (theme.sizeSpread ? rng() % theme.sizeSpread : 0);
                stamp(tree.AddFile(*parent, name() + theme.extension, size));
            }
        }
    }
    tree.Store(path);
}

struct CThemedLibrary {
    CTempDir dir;
    std::unique_ptr<CCatalogLibrary> library;
    std::vector<CLibraryCatalog> catalogs;
    int64_t entries = 0;

    CThemedLibrary()
    {
        std::mt19937 rng(17);
        std::u16string error;
        library = CCatalogLibrary::Open(dir / "lib", error);
        for (int i = 0; i < 3; ++i) {
            const std::string path = dir / ("t" + std::to_string(i) + ".qdx");
            WriteThemedCatalog(path, rng, 5, i);
            library->Add(path, {}, error);
        }
        catalogs = library->Catalogs(error);
        for (const CLibraryCatalog& c : catalogs)
            entries += c.m_fileCount + c.m_folderCount + 1;  // and the top folder
        Reindex(library->Folder(), catalogs);
    }
};

// The hits of query and the names the search tested (the entries of the blocks it read).
std::vector<CFlatHit> SearchCounting(const CThemedLibrary& s, const CQuery& query, bool useIndex,
                                     CLibrarySearchOutcome& outcome, int64_t& tested, int threads = 1)
{
    return Search(s.catalogs, s.library->Folder(), query, useIndex, &outcome, threads, &tested);
}

}  // namespace

// Searches the index can narrow by what is new to it (an expression, romaji, any case, an
// extension, a size or a date, and no name at all) read only some blocks, and give exactly
// the one-catalog search's hits in its order, as with the index left out.
TEST(IndexNarrowing, EachOptionReadsOnlyTheBlocksThatCanHoldItsHits)
{
    CThemedLibrary s;
    ASSERT_EQ(s.catalogs.size(), 3u);
    const CQuery queries[] = {
        {.text = u"^Photo.*\\.MKV$", .options = {.m_bRegex = true}},
        {.text = u"(写真|旅行)_", .options = {.m_bRegex = true}},
        {.text = u"shashin", .options = {.m_bRomaji = true}},
        {.text = u"REPORT", .options = {.m_bIgnoreCase = true}},
        {.text = u"", .filter = {.m_extensions = {u"mkv"}}},
        {.text = u"", .filter = {.m_sizes = {u"+1G"}, .m_extensions = {u"mkv"}}},
        {.text = u"*", .filter = {.m_sizes = {u"-1k"}}},
        {.text = u"", .filter = {.m_newer = {u"2019-06-01"}}},
        {.text = u"", .filter = {.m_older = {u"2009-01-01"}}},
        {.text = u"notes", .options = {.m_bIgnoreCase = true}, .filter = {.m_extensions = {u"TAR.GZ"}}},
        {.text = u"", .filter = {.m_newer = {u"2015-01-01"}, .m_older = {u"2016-01-01"}}, .folders = false},
    };
    for (const CQuery& query : queries) {
        SCOPED_TRACE(Describe(query));
        const std::optional<std::vector<CFlatHit>> expected = Reference(s.catalogs, query);
        ASSERT_TRUE(expected);
        EXPECT_FALSE(expected->empty());
        CLibrarySearchOutcome indexed, scanned;
        int64_t testedIndexed = 0, testedScanned = 0;
        EXPECT_EQ(SearchCounting(s, query, true, indexed, testedIndexed), *expected);
        EXPECT_EQ(SearchCounting(s, query, false, scanned, testedScanned), *expected);
        EXPECT_EQ(indexed.m_indexedCatalogs, 3);
        EXPECT_EQ(testedScanned, s.entries);
        EXPECT_LT(testedIndexed, s.entries * 3 / 5);  // each touches two kinds of five at most
    }
}

// Every option and filter, alone and together, on a library whose blocks differ: with the
// index (one thread and several), without it, and the one-catalog search agree hit for hit.
TEST(IndexNarrowing, RandomSearchesOnBlocksThatDifferGiveTheOneCatalogHits)
{
    CThemedLibrary s;
    const std::u16string texts[] = {u"",
                                    u"*",
                                    u"photo",
                                    u"写真",
                                    u"REPORT",
                                    u"shashin",
                                    u"ｼｬ",
                                    u"しゃしん",
                                    u"^Ph.*o\\d",
                                    u"ab_1",
                                    u"(?:notes|古い)\\d",
                                    u"Archive"};
    const CSearchFilterText filters[] = {
        {},
        {},
        {.m_sizes = {u"+1G"}},
        {.m_sizes = {u"-1k"}},
        {.m_sizes = {u"+5000", u"-20M"}},
        {.m_extensions = {u"mkv"}},
        {.m_extensions = {u"tar.gz,jpg"}},
        {.m_sizes = {u"+1G"}, .m_extensions = {u"MKV"}},
        {.m_newer = {u"2015-01-01"}},
        {.m_older = {u"2010-06-30 12:00"}},
        {.m_sizes = {u"+1k"}, .m_newer = {u"2008-01-01"}, .m_older = {u"2011-01-01"}},
    };
    std::mt19937 rng(5);
    size_t withHits = 0;
    for (int i = 0; i < 80; ++i) {
        CQuery query{.text = texts[rng() % std::size(texts)], .filter = filters[rng() % std::size(filters)]};
        for (const CMatchOptionInfo& option : MatchOptionList())
            query.options.*option.m_pMember = rng() % 4 == 0;
        if (query.options.m_bRomaji)
            query.options.m_bRegex = false;
        const std::pair<bool, bool> types[] = {{true, true}, {true, true}, {true, false}, {false, true}};
        std::tie(query.folders, query.files) = types[rng() % std::size(types)];
        SCOPED_TRACE(Describe(query));
        const std::optional<std::vector<CFlatHit>> expected = Reference(s.catalogs, query);
        if (!expected)
            continue;
        CLibrarySearchOutcome outcome;
        int64_t tested = 0;
        EXPECT_EQ(SearchCounting(s, query, true, outcome, tested), *expected);
        EXPECT_EQ(SearchCounting(s, query, true, outcome, tested, 4), *expected);
        EXPECT_EQ(SearchCounting(s, query, false, outcome, tested), *expected);
        withHits += !expected->empty();
    }
    EXPECT_GT(withHits, 20u);
}

// Each block's summary spans exactly its records: the least and greatest size of its files
// (none: a block of folders only) and the least and greatest write time of all its entries.
TEST(IndexPart, EachBlocksSummarySpansItsRecords)
{
    CThemedLibrary s;
    const std::string indexFolder = IndexFolder(s.library->Folder());
    CManifest manifest;
    ASSERT_TRUE(ReadManifest(indexFolder, manifest));
    bool noFile = false;
    for (const CLibraryCatalog& catalog : s.catalogs) {
        CIndexPart part;
        ASSERT_TRUE(part.Open(indexFolder + "/" + manifest.Find(catalog.m_id)->m_strPartName, catalog.m_id));
        CCatalogRecords records;
        ASSERT_TRUE(records.Open(catalog.m_strPath));
        CPartBlock block;
        for (uint32_t b = 0; b < part.BlockCount(); ++b) {
            ASSERT_TRUE(part.ReadBlock(b, records, block));
            CBlockSummary expected;
            for (const CPartEntry& e : block.m_entries) {
                if (!e.m_bFolder) {
                    expected.m_minFileSize = std::min(expected.m_minFileSize, e.m_size);
                    expected.m_maxFileSize = std::max(expected.m_maxFileSize, e.m_size);
                }
                expected.m_minWriteTime = std::min(expected.m_minWriteTime, e.m_writeTime);
                expected.m_maxWriteTime = std::max(expected.m_maxWriteTime, e.m_writeTime);
            }
            const CBlockSummary got = part.Summary(b);
            EXPECT_EQ(got.m_minFileSize, expected.m_minFileSize) << b;
            EXPECT_EQ(got.m_maxFileSize, expected.m_maxFileSize) << b;
            EXPECT_EQ(got.m_minWriteTime, expected.m_minWriteTime) << b;
            EXPECT_EQ(got.m_maxWriteTime, expected.m_maxWriteTime) << b;
            noFile = noFile || expected.m_minFileSize == UINT64_MAX;
        }
        const CBlockSummary past = part.Summary(part.BlockCount());
        EXPECT_TRUE(past.m_minFileSize == 0 && past.m_maxFileSize == UINT64_MAX);
    }
    EXPECT_TRUE(noFile);  // a block of folders only was met
}
