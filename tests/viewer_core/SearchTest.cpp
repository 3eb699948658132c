#include "FakeHost.h"
#include "CatalogReader.h"
#include "FolderInfo.h"
#include "QuorrinDoc.h"
#include "RandomText.h"
#include "SearchEngine.h"
#include "SearchFilter.h"
#include "TestTree.h"
#include "WildcardMatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

using namespace testtree;

namespace {
// A document holding a hand-built tree (as if loaded).
struct DocWithTree {
    CFakeHost host;
    CQuorrinDoc doc{host};
    explicit DocWithTree(CTestTree& tree)
    {
        tree.Finish();
        doc.m_pRootFolder = tree.Take();
    }
    std::vector<std::u16string> Paths()
    {
        std::vector<std::u16string> paths;
        for (const CSearchResult& r : doc.m_searchResults)
            paths.push_back(r.Path());
        return paths;
    }
};
const std::atomic<bool> notCancelled{false};
}  // namespace

TEST(MakeSearchPattern, AddsStars)
{
    EXPECT_EQ(MakeSearchPattern(u"abc"), u"*abc*");
    EXPECT_EQ(MakeSearchPattern(u"*.txt"), u"*.txt*");
    EXPECT_EQ(MakeSearchPattern(u"a*"), u"*a*");
    EXPECT_EQ(MakeSearchPattern(u"*"), u"*");
}

TEST(RunSearch, OrderIsFolderThenFilesThenSubfolders)
{
    CTestTree tree;
    CFolderInfo& f = tree.AddFolder(tree.Root(), u"F");
    tree.AddFile(f, u"b.txt");
    tree.AddFile(f, u"a.txt");
    CFolderInfo& s = tree.AddFolder(f, u"S");
    tree.AddFile(s, u"c.txt");
    DocWithTree d(tree);
    d.doc.m_pCurrentFolder = d.doc.m_pRootFolder->m_subFolders[0].get();
    d.doc.RunSearch(u"*", SearchType::SEARCH_BOTH, SearchScope::SCOPE_CURRENT, notCancelled);
    EXPECT_EQ(d.Paths(),
              (std::vector<std::u16string>{u"\\F\\", u"\\F\\b.txt", u"\\F\\a.txt", u"\\F\\S\\", u"\\F\\S\\c.txt"}));
    const CSearchResult& folderHit = d.doc.m_searchResults[0];
    EXPECT_EQ(folderHit.m_pFolder, d.doc.m_pCurrentFolder);
    EXPECT_EQ(folderHit.m_pItem, d.doc.m_pCurrentFolder);
    const CSearchResult& fileHit = d.doc.m_searchResults[1];
    EXPECT_EQ(fileHit.m_pFolder, d.doc.m_pCurrentFolder);
    EXPECT_EQ(fileHit.m_pItem, &d.doc.m_pCurrentFolder->m_files[0]);
    EXPECT_EQ(d.doc.m_searchResults.GetCount(), 5);
    // The same search again gives the same list, not a doubled one.
    d.doc.RunSearch(u"*", SearchType::SEARCH_BOTH, SearchScope::SCOPE_CURRENT, notCancelled);
    EXPECT_EQ(d.doc.m_searchResults.GetCount(), 5);
}

TEST(RunSearch, MatchingRulesAndTypes)
{
    CTestTree tree;
    CFolderInfo& docs = tree.AddFolder(tree.Root(), u"abcfolder");
    tree.AddFile(tree.Root(), u"xabcx.txt");
    tree.AddFile(tree.Root(), u"abc");
    tree.AddFile(tree.Root(), u"ABC.txt");
    tree.AddFile(docs, u"zzaxc.doc");
    tree.AddFile(docs, u"ac");
    tree.AddFile(docs, u"a.txt.bak");
    DocWithTree d(tree);
    d.doc.RunSearch(u"abc", SearchType::SEARCH_FILES, SearchScope::SCOPE_ALL, notCancelled);
    EXPECT_EQ(d.Paths(), (std::vector<std::u16string>{u"\\xabcx.txt", u"\\abc"}));
    d.doc.RunSearch(u"abc", SearchType::SEARCH_FOLDERS, SearchScope::SCOPE_ALL, notCancelled);
    EXPECT_EQ(d.Paths(), (std::vector<std::u16string>{u"\\abcfolder\\"}));
    d.doc.RunSearch(u"a?c", SearchType::SEARCH_FILES, SearchScope::SCOPE_ALL, notCancelled);
    EXPECT_EQ(d.Paths(), (std::vector<std::u16string>{u"\\xabcx.txt", u"\\abc", u"\\abcfolder\\zzaxc.doc"}));
    d.doc.RunSearch(u"*.txt", SearchType::SEARCH_FILES, SearchScope::SCOPE_ALL, notCancelled);
    EXPECT_EQ(d.Paths(), (std::vector<std::u16string>{u"\\xabcx.txt", u"\\ABC.txt", u"\\abcfolder\\a.txt.bak"}));
}

TEST(RunSearch, RootIsTestedFirstAndHitsOnlyWithStars)
{
    CTestTree tree;
    tree.AddFolder(tree.Root(), u"A");
    DocWithTree d(tree);
    d.doc.RunSearch(u"**", SearchType::SEARCH_FOLDERS, SearchScope::SCOPE_ALL, notCancelled);
    EXPECT_EQ(d.Paths(), (std::vector<std::u16string>{u"\\", u"\\A\\"}));
    d.doc.RunSearch(u"A", SearchType::SEARCH_FOLDERS, SearchScope::SCOPE_ALL, notCancelled);
    EXPECT_EQ(d.Paths(), (std::vector<std::u16string>{u"\\A\\"}));
}

TEST(RunSearch, ScopesAndNoCurrentFolder)
{
    CTestTree tree;
    CFolderInfo& a = tree.AddFolder(tree.Root(), u"A");
    CFolderInfo& b = tree.AddFolder(a, u"B");
    CFolderInfo& c = tree.AddFolder(b, u"C");
    tree.AddFile(c, u"deep.txt");
    tree.AddFile(tree.Root(), u"top.txt");
    DocWithTree d(tree);
    // No current folder: the current-folder scopes start at the root.
    d.doc.RunSearch(u"txt", SearchType::SEARCH_FILES, SearchScope::SCOPE_CURRENT, notCancelled);
    EXPECT_EQ(d.Paths(), (std::vector<std::u16string>{u"\\top.txt", u"\\A\\B\\C\\deep.txt"}));
    d.doc.m_pCurrentFolder = d.doc.m_pRootFolder->m_subFolders[0].get();
    for (SearchScope scope : {SearchScope::SCOPE_CURRENT, SearchScope::SCOPE_CURRENT_AND_BELOW}) {
        d.doc.RunSearch(u"txt", SearchType::SEARCH_FILES, scope, notCancelled);
        EXPECT_EQ(d.Paths(), (std::vector<std::u16string>{u"\\A\\B\\C\\deep.txt"}));
    }
    d.doc.RunSearch(u"txt", SearchType::SEARCH_FILES, SearchScope::SCOPE_ALL, notCancelled);
    EXPECT_EQ(d.doc.m_searchResults.size(), 2u);
}

TEST(RunSearch, NoTreeLeavesTheListAlone)
{
    CFakeHost host;
    CQuorrinDoc doc(host);
    doc.RunSearch(u"x", SearchType::SEARCH_BOTH, SearchScope::SCOPE_ALL, notCancelled);
    EXPECT_TRUE(doc.m_searchResults.empty());
}

TEST(RunSearch, CancelEndsTheWalkAndKeepsTheHits)
{
    CTestTree tree;
    CFolderInfo& a = tree.AddFolder(tree.Root(), u"match");
    tree.AddFile(a, u"match.txt");
    DocWithTree d(tree);
    const std::atomic<bool> cancelled{true};
    // No check before the start folder's own test; the first check is before its first file.
    d.doc.m_pCurrentFolder = d.doc.m_pRootFolder->m_subFolders[0].get();
    d.doc.RunSearch(u"match", SearchType::SEARCH_BOTH, SearchScope::SCOPE_CURRENT, cancelled);
    EXPECT_EQ(d.Paths(), (std::vector<std::u16string>{u"\\match\\"}));
}

// The search as a background job: the count rises while the walk runs, a cancel keeps the
// hits found so far, and the document takes them in one hand-over; only then is it ready.
TEST(SearchJob, CountsWhileItRunsAndHandsItsHitsOverOnce)
{
    CTestTree tree;
    for (int i = 0; i < 200; ++i) {
        CFolderInfo& f = tree.AddFolder(tree.Root(), u"f" + std::u16string(1, char16_t(u'a' + i % 26)));
        for (int j = 0; j < 100; ++j)
            tree.AddFile(f, u"hit");
    }
    DocWithTree d(tree);
    ASSERT_EQ(d.doc.GetState(), CQuorrinDoc::State::ready);
    ASSERT_TRUE(d.doc.BeginSearch());
    EXPECT_FALSE(d.doc.BeginSearch());
    EXPECT_FALSE(d.doc.OnNewDocument());
    std::atomic<bool> finished{false};
    d.doc.StartSearch(u"hit", SearchType::SEARCH_FILES, SearchScope::SCOPE_ALL, [&] { finished = true; });
    int64_t seen = 0;
    while (!finished.load()) {
        const int64_t n = ReadCounter(d.doc.GetSearchProgress().m_found);
        EXPECT_GE(n, seen);
        seen = n;
        if (n > 5000)
            d.doc.CancelSearch();
        EXPECT_EQ(d.doc.GetState(), CQuorrinDoc::State::searching);
        EXPECT_TRUE(d.doc.m_searchResults.empty());  // nothing reaches the document meanwhile
    }
    d.doc.FinishSearch();
    EXPECT_EQ(d.doc.GetState(), CQuorrinDoc::State::ready);
    EXPECT_LE(d.doc.m_searchResults.size(), 20000u);
    EXPECT_EQ(int64_t(d.doc.m_searchResults.size()), ReadCounter(d.doc.GetSearchProgress().m_found));
    EXPECT_EQ(d.doc.WasSearchCancelled(), d.doc.m_searchResults.size() < 20000u);

    // Stopped: the walk's hits are dropped and the document is ready again.
    ASSERT_TRUE(d.doc.BeginSearch());
    d.doc.StartSearch(u"hit", SearchType::SEARCH_FILES, SearchScope::SCOPE_ALL, {});
    d.doc.StopSearch();
    EXPECT_EQ(d.doc.GetState(), CQuorrinDoc::State::ready);
    EXPECT_FALSE(d.doc.IsSearchRunning());
    EXPECT_TRUE(d.doc.m_searchResults.empty());
}

TEST(SearchFolder, OnlyAWalkThatLeftNamesUntestedIsCut)
{
    CTestTree tree;
    CFolderInfo& sub = tree.AddFolder(tree.Root(), u"sub");
    tree.AddFile(sub, u"a.txt");
    const std::atomic<bool> cancelled{true};
    CSearchResultList results;
    SearchFolder(tree.Root(), CNamePattern(u"*"), true, true, notCancelled, results);
    EXPECT_EQ(results.size(), 3u);
    EXPECT_FALSE(results.WasCut());
    results.RemoveAll();
    SearchFolder(tree.Root(), CNamePattern(u"*"), true, true, cancelled, results);
    EXPECT_EQ(results.size(), 1u);  // the start folder's own name is tested before any poll
    EXPECT_TRUE(results.WasCut());
    results.RemoveAll();
    EXPECT_FALSE(results.WasCut());
    // Nothing is left to test below a folder without entries: a set flag cuts nothing.
    SearchFolder(sub, CNamePattern(u"*"), true, false, cancelled, results);
    EXPECT_EQ(results.size(), 1u);
    EXPECT_FALSE(results.WasCut());
}

TEST(SearchFolder, DeepTreesDoNotExhaustTheStack)
{
    CTestTree tree;
    CFolderInfo* f = &tree.Root();
    for (int i = 0; i < 200000; ++i)
        f = &tree.AddFolder(*f, u"d", false);
    tree.AddFile(*f, u"bottom.txt");
    CSearchResultList results;
    const std::atomic<bool> never{false};
    SearchFolder(tree.Root(), CNamePattern(u"*bottom*"), true, true, never, results);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].Path().size(), 200000u * 2 + 11);
}

namespace {
// A hit as the reference walk finds it: where it is and its path text, made at once.
struct CExpectedHit {
    std::u16string m_strPath;
    CFolderInfo* m_pFolder;
    CFileInfo* m_pItem;
};

// The reference SearchFolder, recursive, step by step.
void ReferenceSearch(CFolderInfo& folder, std::u16string_view pattern, bool folders, bool files,
                     std::vector<CExpectedHit>& out)
{
    if (folders && MatchName(pattern, folder.m_findData.cFileName()))
        out.push_back({folder.GetFullPath() + u"\\", &folder, &folder});
    if (files)
        for (CFileInfo& file : folder.m_files)
            if (MatchName(pattern, file.m_findData.cFileName()))
                out.push_back(
                    {folder.GetFullPath() + u"\\" + std::u16string(file.m_findData.cFileName()), &folder, &file});
    for (auto& sub : folder.m_subFolders)
        ReferenceSearch(*sub, pattern, folders, files, out);
}

std::u16string RandomName(std::mt19937& rng) { return RandomText(rng, u"abc", 4, 1); }

// Adds entries at random places of tree, each a folder with odds of one in folderOdds, else
// a file, named by name(). Returns the tree's folders, the root first.
template <typename MakeName> std::vector<CFolderInfo*> GrowRandomly(CTestTree& tree, std::mt19937& rng, int entries,
                                                                    unsigned folderOdds, MakeName name)
{
    std::vector<CFolderInfo*> folders{&tree.Root()};
    for (int i = 0; i < entries; ++i) {
        CFolderInfo* parent = folders[rng() % folders.size()];
        if (rng() % folderOdds == 0)
            folders.push_back(&tree.AddFolder(*parent, name()));
        else
            tree.AddFile(*parent, name());
    }
    return folders;
}

// Every folder of a tree, in pre-order.
std::vector<CFolderInfo*> FoldersOf(CFolderInfo& root)
{
    std::vector<CFolderInfo*> folders, stack{&root};
    while (!stack.empty()) {
        CFolderInfo* f = stack.back();
        stack.pop_back();
        folders.push_back(f);
        for (size_t i = f->m_subFolders.size(); i-- > 0;)
            stack.push_back(f->m_subFolders[i].get());
    }
    return folders;
}

void ExpectSameAsReference(CFolderInfo& start, const std::u16string& pattern, bool testFolders, bool testFiles)
{
    std::vector<CExpectedHit> expected;
    ReferenceSearch(start, pattern, testFolders, testFiles, expected);
    CSearchResultList results;
    SearchFolder(start, CNamePattern(pattern), testFolders, testFiles, notCancelled, results);
    ASSERT_EQ(results.size(), expected.size()) << "pattern " << pattern.size() << " units";
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(results[i].Path(), expected[i].m_strPath);
        EXPECT_EQ(results[i].m_pFolder, expected[i].m_pFolder);
        EXPECT_EQ(results[i].m_pItem, expected[i].m_pItem);
    }
}
}  // namespace

TEST(SearchFolder, SameHitsInTheSameOrderAsTheRecursiveWalk)
{
    std::mt19937 rng(3);
    for (int round = 0; round < 20; ++round) {
        CTestTree tree;
        const std::vector<CFolderInfo*> folders = GrowRandomly(tree, rng, 300, 3, [&] { return RandomName(rng); });
        for (const char16_t* text : {u"a", u"b?", u"*", u"ab", u"c*a", u"zz"}) {
            const std::u16string pattern = MakeSearchPattern(text);
            for (auto [testFolders, testFiles] : {std::pair{true, true}, {true, false}, {false, true}})
                ExpectSameAsReference(*folders[rng() % folders.size()], pattern, testFolders, testFiles);
        }
    }
}

// The walk keeps its hits in blocks of about 131,000 until it ends and gives each block
// back once the hits are in order: a search with several blocks' worth, where folders with
// subfolders hold files (their hits lie blocks after the subfolders' and are taken first),
// must still give every hit once, in order.
TEST(SearchFolder, HitsOfManyBlocksComeOutInTheReferenceOrder)
{
    std::mt19937 rng(11);
    CTestTree tree;
    GrowRandomly(tree, rng, 300000, 40, [&] { return RandomName(rng); });
    for (const char16_t* text : {u"*", u"a"})
        ExpectSameAsReference(tree.Root(), MakeSearchPattern(text), true, true);
}

// A loaded tree's file names lie packed, and the search reads them without the records:
// "*text*" by scanning a folder's whole run of names at once. Names here are made to
// trip that scan: hits that would run from one name into the next, units equal to the
// lengths stored between the names, folders with thousands of files (beyond one slice
// of the scan), short names, and a file without any name (which the packing cannot hold).
TEST(SearchFolder, PackedNamesOfALoadedTreeGiveTheReferenceHits)
{
    CTempDir dir;
    std::mt19937 rng(5);
    const std::u16string alphabet = u"ab\u0001\u0002\u0003";
    auto name = [&](size_t maxLength) { return RandomText(rng, alphabet, maxLength, 1); };
    for (int round = 0; round < 6; ++round) {
        CTestTree tree;
        const std::vector<CFolderInfo*> folders = GrowRandomly(tree, rng, 400, 4, [&] { return name(6); });
        CFolderInfo& big = *folders[rng() % folders.size()];
        for (int i = 0; i < 6000; ++i)
            tree.AddFile(big, name(30));
        // A short name too: it lies in the run right after its long name, but is never tested.
        CFileInfo& alternate = tree.AddFile(*folders[1 % folders.size()], u"b");
        alternate.m_findData.names = tree.Root().Arena().Add(u"ab\u0002", u"AB~1");
        if (round == 0)
            tree.AddFile(*folders.back(), u"");
        const std::string path = dir / "tree.qdx";
        tree.Store(path);
        CCatalogLoad load = LoadCatalog(path);
        ASSERT_EQ(load.m_status, LoadStatus::loaded);
        const std::vector<CFolderInfo*> loaded = FoldersOf(*load.m_pRoot);
        const size_t packed = size_t(
            std::count_if(loaded.begin(), loaded.end(), [](CFolderInfo* f) { return !f->PackedFileNames().empty(); }));
        ASSERT_GT(packed, loaded.size() / 2) << "the loaded lists should be packed";
        for (const std::u16string text :
             {u"a", u"ab", u"ba", u"\u0002", u"\u0003a", u"a\u0001b", u"aaaa", u"AB", u"b?", u"*", u"a*b", u"zz"}) {
            const std::u16string pattern = MakeSearchPattern(text);
            ExpectSameAsReference(*load.m_pRoot, pattern, true, true);
            ExpectSameAsReference(*loaded[rng() % loaded.size()], pattern, false, true);
        }
    }
}

// Filters: the hits are those of the name search whose records pass, in the same order;
// an empty text with a filter takes every name; size and extension drop folder hits, the
// write time and the attributes test folders' own records.
TEST(RunSearch, FiltersNarrowTheNameSearch)
{
    CTestTree tree;
    CFolderInfo& root = tree.Root();
    tree.AddFile(root, u"small.mp4", 100, 1000);
    tree.AddFile(root, u"big.MKV", 5000, 3000).m_findData.dwFileAttributes = FILE_ATTRIBUTE_HIDDEN;
    CFolderInfo& clips = tree.AddFolder(root, u"clips.mp4");
    clips.m_findData.ftLastWriteTime = FILETIME::FromValue(3000);
    tree.AddFile(clips, u"old.txt", 5000, 1000);
    CFileInfo& hidden = tree.AddFile(clips, u"new.mp4", 2000, 2000);
    hidden.m_findData.dwFileAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY;
    DocWithTree d(tree);
    struct Case {
        const char16_t* text;
        CSearchFilterText filter;
        std::vector<std::u16string> hits;
    };
    const Case cases[] = {
        {u"mp4", {}, {u"\\small.mp4", u"\\clips.mp4\\", u"\\clips.mp4\\new.mp4"}},
        {u"mp4", {.m_sizes = {u"+1000"}}, {u"\\clips.mp4\\new.mp4"}},
        {u"", {.m_sizes = {u"+1000", u"-5000"}}, {u"\\clips.mp4\\new.mp4"}},
        {u"", {.m_sizes = {u"5000"}}, {u"\\big.MKV", u"\\clips.mp4\\old.txt"}},
        {u"", {.m_extensions = {u"mp4,mkv"}}, {u"\\small.mp4", u"\\big.MKV", u"\\clips.mp4\\new.mp4"}},
        {u"", {.m_newer = {u"1970-01-01 00:00"}, .m_older = {u"1970-01-01 00:00"}}, {}},
        {u"", {.m_attributes = {u"hidden"}}, {u"\\big.MKV", u"\\clips.mp4\\new.mp4"}},
        {u"", {.m_attributes = {u"hidden,-readonly"}}, {u"\\big.MKV"}},
        {u"", {.m_attributes = {u"-hidden"}}, {u"\\", u"\\small.mp4", u"\\clips.mp4\\", u"\\clips.mp4\\old.txt"}},
        {u"b", {.m_attributes = {u"-hidden"}}, {}},
    };
    for (const Case& c : cases) {
        const CFilterParse parse = BuildSearchFilter(c.filter);
        ASSERT_TRUE(parse.Ok());
        d.doc.RunSearch(c.text, SearchType::SEARCH_BOTH, SearchScope::SCOPE_ALL, notCancelled, parse.m_filter);
        EXPECT_EQ(d.Paths(), c.hits) << "case " << (&c - cases);
    }
}

namespace {
// Random sizes, times and attributes on every record of a tree.
void Scatter(CFolderInfo& root, std::mt19937& rng)
{
    const uint32_t attributes[] = {FILE_ATTRIBUTE_NORMAL, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_READONLY,
                                   FILE_ATTRIBUTE_HIDDEN | FILTER_ATTRIBUTE_SYSTEM, FILTER_ATTRIBUTE_ARCHIVE};
    for (CFolderInfo* folder : FoldersOf(root)) {
        folder->m_findData.ftLastWriteTime = FILETIME::FromValue(rng() % 100);
        folder->m_findData.dwFileAttributes =
            FILE_ATTRIBUTE_DIRECTORY | (attributes[rng() % 5] & ~FILE_ATTRIBUTE_NORMAL);
        for (CFileInfo& file : folder->m_files) {
            const uint64_t size = rng() % 100;
            file.m_findData.nFileSizeLow = uint32_t(size);
            file.m_findData.ftLastWriteTime = FILETIME::FromValue(rng() % 100);
            file.m_findData.dwFileAttributes = attributes[rng() % 5];
        }
    }
}

// A filter with one to three random conditions.
CSearchFilter RandomFilter(std::mt19937& rng)
{
    CSearchFilter filter;
    for (unsigned n = 1 + rng() % 3; n-- > 0;) {
        switch (rng() % 5) {
        case 0:
            filter.SizeAtLeast(rng() % 100);
            break;
        case 1:
            filter.SizeAtMost(rng() % 100);
            break;
        case 2:
            filter.WrittenAtOrAfter(rng() % 100);
            break;
        case 3:
            filter.WrittenBefore(rng() % 100);
            break;
        case 4:
            rng() % 2 ? filter.RequireAttributes(FILE_ATTRIBUTE_HIDDEN)
                      : filter.ExcludeAttributes(FILE_ATTRIBUTE_HIDDEN);
            break;
        }
    }
    if (rng() % 4 == 0)
        filter.AddExtension(u"b");
    return filter;
}

void ExpectSameAsFilteredReference(CFolderInfo& start, const std::u16string& pattern, const CSearchFilter& filter)
{
    std::vector<CExpectedHit> expected;
    ReferenceSearch(start, pattern, true, true, expected);
    std::erase_if(expected, [&](const CExpectedHit& hit) {
        const WIN32_FIND_DATAW& fd = hit.m_pItem->m_findData;
        return hit.m_pItem == hit.m_pFolder ? !filter.AcceptsFolder(fd.dwFileAttributes, fd.ftLastWriteTime.Value())
                                            : !filter.AcceptsFile(fd);
    });
    CSearchResultList results;
    SearchFolder(start, CNamePattern(pattern), true, true, notCancelled, results, &filter);
    ASSERT_EQ(results.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(results[i].m_pItem, expected[i].m_pItem);
}
}  // namespace

// The filtered walk reads a record only for a name that matched, or every record when the
// pattern takes every name: both ways, on packed (loaded) and unpacked lists, give the
// reference hits filtered one by one.
TEST(SearchFolder, FilteredHitsAreTheReferenceHitsThatPass)
{
    CTempDir dir;
    std::mt19937 rng(11);
    for (int round = 0; round < 6; ++round) {
        CTestTree tree;
        GrowRandomly(tree, rng, 600, 4, [&] { return RandomName(rng) + (rng() % 3 ? u"" : u".b"); });
        Scatter(tree.Root(), rng);
        const std::string path = dir / "tree.qdx";
        tree.Store(path);
        CCatalogLoad load = LoadCatalog(path);
        ASSERT_EQ(load.m_status, LoadStatus::loaded);
        for (int n = 0; n < 20; ++n) {
            const CSearchFilter filter = RandomFilter(rng);
            for (const char16_t* text : {u"*", u"a", u"b?", u"ab"}) {
                ExpectSameAsFilteredReference(tree.Root(), MakeSearchPattern(text), filter);
                ExpectSameAsFilteredReference(*load.m_pRoot, MakeSearchPattern(text), filter);
            }
        }
    }
}
