// The search walk on several threads gives what it gives on one, hit for hit and in the
// same order: for every matching option, with filters, on trees built by hand and loaded
// (packed names), with counts that lie; a regular expression that gives up part-way ends
// both with the hits before the first name it gave up on in the reference order; a cancel
// keeps hits in order; a thread that cannot start leaves its parts to the others.

#include "BrowseTestOptions.h"
#include "CatalogReader.h"
#include "FolderInfo.h"
#include "FolderTreeTestOptions.h"
#include "MatchOptionsOf.h"
#include "NameMatcher.h"
#include "NameRegex.h"
#include "RandomText.h"
#include "SearchEngine.h"
#include "SearchFilter.h"
#include "SearchResultList.h"
#include "TestTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

using namespace testtree;

namespace {
const std::atomic<bool> never{false};

// The walk's threads and parts for one scope of a test.
class CSearchThreads {
public:
    CSearchThreads(unsigned threads, int64_t partEntries)
    {
        g_browseTestOptions.m_nSearchThreads = threads;
        g_browseTestOptions.m_nSearchPartEntries = partEntries;
    }
    ~CSearchThreads() { g_browseTestOptions = {}; }
    CSearchThreads(const CSearchThreads&) = delete;
    CSearchThreads& operator=(const CSearchThreads&) = delete;
};

// The one-thread walk, and the split walks the tests compare with it: parts of one entry
// (every folder its own part), a few entries, and about a tenth of a small tree.
struct Split {
    unsigned threads;
    int64_t partEntries;
};
constexpr Split ONE_THREAD{1, 0};
constexpr Split SPLITS[] = {{2, 1}, {3, 7}, {8, 40}, {16, 3}};

using Hit = std::pair<CFolderInfo*, CFileInfo*>;
struct Outcome {
    std::vector<Hit> hits;
    bool cut;
    std::u16string failure;
    int64_t shown;  // the progress counter at the end
};

Outcome Search(CFolderInfo& start, const CNamePattern& pattern, Split split, const CSearchFilter* filter = nullptr,
               const std::atomic<bool>& cancel = never, bool folders = true, bool files = true)
{
    const CSearchThreads threads(split.threads, split.partEntries);
    std::atomic<int64_t> counter{0};
    CSearchResultList results;
    results.CountInto(&counter);
    SearchFolder(start, pattern, folders, files, cancel, results, filter);
    Outcome outcome{{}, results.WasCut(), results.Failure(), counter.load()};
    for (const CSearchResult& r : results)
        outcome.hits.emplace_back(r.m_pFolder, r.m_pItem);
    return outcome;
}

// The reference walk, recursive: every name tested in the reference order until the first
// one the pattern cannot be tested on.
bool ReferenceWalk(CFolderInfo& folder, const CNamePattern& pattern, const CSearchFilter* filter, bool folders,
                   bool files, Outcome& out)
{
    try {
        const WIN32_FIND_DATAW& fd = folder.m_findData;
        if (folders && pattern.Matches(fd.cFileName()) &&
            (!filter || filter->AcceptsFolder(fd.dwFileAttributes, fd.ftLastWriteTime.Value())))
            out.hits.emplace_back(&folder, &folder);
        for (CFileInfo& file : folder.m_files)
            if (files && pattern.Matches(file.m_findData.cFileName()) &&
                (!filter || filter->AcceptsFile(file.m_findData)))
                out.hits.emplace_back(&folder, &file);
    } catch (const CNameMatchError& e) {
        out.cut = true;
        out.failure = MatchErrorMessage(e.Name());
        return false;
    }
    for (auto& sub : folder.m_subFolders)
        if (!ReferenceWalk(*sub, pattern, filter, folders, files, out))
            return false;
    return true;
}

Outcome Reference(CFolderInfo& start, const CNamePattern& pattern, const CSearchFilter* filter = nullptr,
                  bool folders = true, bool files = true)
{
    Outcome out{{}, false, {}, 0};
    ReferenceWalk(start, pattern, filter, folders, files, out);
    out.shown = int64_t(out.hits.size());
    return out;
}

void ExpectSame(const Outcome& got, const Outcome& expected, const std::string& what)
{
    EXPECT_EQ(got.hits, expected.hits) << what;
    EXPECT_EQ(got.cut, expected.cut) << what;
    EXPECT_EQ(got.failure, expected.failure) << what;
    EXPECT_EQ(got.shown, int64_t(got.hits.size())) << what;
}

// Entries at random places, each a folder with odds of one in folderOdds, else a file.
template <typename MakeName> std::vector<CFolderInfo*> GrowRandomly(CTestTree& tree, std::mt19937& rng, int entries,
                                                                    unsigned folderOdds, MakeName name)
{
    std::vector<CFolderInfo*> folders{&tree.Root()};
    for (int i = 0; i < entries; ++i) {
        CFolderInfo* parent = folders[rng() % folders.size()];
        if (rng() % folderOdds == 0)
            folders.push_back(&tree.AddFolder(*parent, name()));
        else
            tree.AddFile(*parent, name(), rng() % 100, rng() % 100);
    }
    return folders;
}

std::vector<CFolderInfo*> FoldersOf(CFolderInfo& root)
{
    std::vector<CFolderInfo*> folders{&root};
    for (size_t i = 0; i < folders.size(); ++i)
        for (auto& sub : folders[i]->m_subFolders)
            folders.push_back(sub.get());
    return folders;
}

// A tree as the search meets it: built by hand, and that tree stored and loaded.
struct Trees {
    CTempDir dir;
    CTestTree built;
    CCatalogLoad loaded;
    void Load()
    {
        built.Store(dir / "tree.qdx");
        loaded = LoadCatalog(dir / "tree.qdx");
        ASSERT_EQ(loaded.m_status, LoadStatus::loaded);
    }
    std::vector<CFolderInfo*> Roots() { return {&built.Root(), loaded.m_pRoot.get()}; }
};

const std::u16string ALPHABET = u"abAｱアあ写真.";
}  // namespace

// Every option takes its own path through the matching (folding a run, a regular
// expression tested name by name or searched across a run, romaji's list of words); every
// split gives the one-thread hits, which are the reference walk's.
TEST(ParallelSearch, EveryOptionGivesTheOneThreadHitsInOrder)
{
    std::mt19937 rng(7);
    Trees trees;
    GrowRandomly(trees.built, rng, 3000, 5, [&] { return RandomText(rng, ALPHABET, 6, 1); });
    trees.Load();
    struct Case {
        const char16_t* text;
        CMatchOptions options;
    } cases[] = {
        {u"a", Options(false, false, false)},
        {u"a?b", Options(false, false, false)},
        {u"*", Options(false, false, false)},
        {u"AB", Options(true, false, false)},
        {u"ｱ", Options(false, true, true)},
        {u"あa", Options(true, true, true)},
        {u"a.b|^b", Options(false, false, false, false, true)},
        {u"(?:ab|ba|写真)", Options(false, false, false, false, true)},
        {u"[アあ]$", Options(false, true, true, false, true)},
        {u"a", Options(false, false, false, true)},
        {u"ba", Options(true, true, true, true)},
    };
    for (const Case& c : cases) {
        const CPreparedPattern prepared = PrepareSearchPattern(c.text, c.options);
        ASSERT_TRUE(prepared.m_pattern);
        for (CFolderInfo* root : trees.Roots()) {
            const Outcome one = Search(*root, *prepared.m_pattern, ONE_THREAD);
            const std::string what =
                "case " + std::to_string(&c - cases) + (root == &trees.built.Root() ? " built" : " loaded");
            ExpectSame(one, Reference(*root, *prepared.m_pattern), what + ", one thread");
            EXPECT_FALSE(one.hits.empty() && std::u16string_view(c.text) == u"a") << what;
            for (const Split split : SPLITS)
                ExpectSame(Search(*root, *prepared.m_pattern, split), one,
                           what + ", " + std::to_string(split.threads) + " threads");
        }
    }
}

// Filters, each kind of names alone, a walk from a folder below the top, and counts that
// say nothing true about the tree below (as a damaged catalog's may): the same hits.
TEST(ParallelSearch, FiltersScopesAndWrongCountsGiveTheSameHits)
{
    std::mt19937 rng(19);
    Trees trees;
    GrowRandomly(trees.built, rng, 2000, 4, [&] { return RandomText(rng, u"abc", 4, 1) + (rng() % 3 ? u"" : u".b"); });
    trees.Load();
    std::vector<CSearchFilter> filters(4);
    filters[1].SizeAtLeast(30);
    filters[2].WrittenBefore(50);
    filters[2].AddExtension(u"b");
    filters[3].SizeAtMost(60);
    for (CFolderInfo* root : trees.Roots()) {
        const std::vector<CFolderInfo*> folders = FoldersOf(*root);
        for (const char16_t* text : {u"a", u"*", u"c?b"}) {
            const CNamePattern pattern(MakeSearchPattern(text));
            for (const CSearchFilter& filter : filters) {
                for (auto [fold, file] : {std::pair{true, true}, {true, false}, {false, true}}) {
                    CFolderInfo& start = *folders[rng() % 3 == 0 ? rng() % folders.size() : 0];
                    const Outcome one = Search(start, pattern, ONE_THREAD, &filter, never, fold, file);
                    ExpectSame(one, Reference(start, pattern, &filter, fold, file), "one thread");
                    for (const Split split : SPLITS)
                        ExpectSame(Search(start, pattern, split, &filter, never, fold, file), one, "split");
                }
            }
        }
        for (CFolderInfo* folder : folders) {
            folder->m_fileCount = int64_t(rng() % 3) - 1 + (rng() % 2 ? INT64_MAX / 2 : 0);
            folder->m_folderCount = rng() % 2 ? -int64_t(rng()) : int64_t(rng());
        }
        const CNamePattern pattern(MakeSearchPattern(u"a"));
        const Outcome one = Search(*root, pattern, ONE_THREAD);
        for (const Split split : {Split{4, 0}, Split{4, 5}, Split{16, 1}})
            ExpectSame(Search(*root, pattern, split), one, "wrong counts");
    }
}

// A regular expression that gives up on a name ends the walk with the hits before the
// first such name in the reference order, whichever name the walk met first: a folder's
// files come before its subfolders there, but lie after them in memory.
TEST(ParallelSearch, ARegexThatGivesUpEndsWithTheHitsBeforeTheFirstSuchName)
{
    const std::u16string hard1 = std::u16string(40, u'a') + u"X_ab.txt";
    const std::u16string hard2 = std::u16string(41, u'a') + u"X_ab.txt";
    const CPreparedPattern prepared = PrepareSearchPattern(u"(a+)+b", Options(false, false, false, false, true));
    ASSERT_TRUE(prepared.m_pattern);
    const CNamePattern& pattern = *prepared.m_pattern;
    {
        Trees trees;
        CTestTree& t = trees.built;
        t.AddFile(t.Root(), u"ab.txt");
        t.AddFile(t.Root(), hard1);
        t.AddFile(t.Root(), u"ab3.txt");
        CFolderInfo& sub = t.AddFolder(t.Root(), u"sub");
        t.AddFile(sub, u"ab2.txt");
        t.AddFile(sub, hard2);
        trees.Load();
        for (CFolderInfo* root : trees.Roots()) {
            const Outcome one = Search(*root, pattern, ONE_THREAD);
            ASSERT_EQ(one.hits.size(), 1u);
            EXPECT_EQ(std::u16string(one.hits[0].second->m_findData.cFileName()), u"ab.txt");
            EXPECT_EQ(one.failure, MatchErrorMessage(hard1));
            EXPECT_TRUE(one.cut);
            for (const Split split : SPLITS)
                ExpectSame(Search(*root, pattern, split), one, "split");
        }
    }
    // Names that give up at random places, folders' and files': the reference walk's end.
    std::mt19937 rng(23);
    for (int round = 0; round < 6; ++round) {
        Trees trees;
        GrowRandomly(trees.built, rng, 1500, 4, [&] {
            return rng() % 300 == 0 ? std::u16string(40 + rng() % 4, u'a') + u"X_ab" : RandomText(rng, u"ab", 4, 1);
        });
        trees.Load();
        for (CFolderInfo* root : trees.Roots()) {
            const Outcome one = Search(*root, pattern, ONE_THREAD);
            ExpectSame(one, Reference(*root, pattern), "one thread, round " + std::to_string(round));
            for (const Split split : SPLITS)
                ExpectSame(Search(*root, pattern, split), one, "split, round " + std::to_string(round));
        }
    }
}

namespace {
// Matches names holding an "a"; the name trigger sets the cancel flag when it is tested.
class CCancellingTest final : public INameTest {
public:
    CCancellingTest(std::atomic<bool>& cancel, std::u16string trigger)
        : m_cancel(cancel), m_strTrigger(std::move(trigger))
    {}
    bool Matches(std::u16string_view name) const override
    {
        if (name == m_strTrigger)
            m_cancel.store(true);
        return name.find(u'a') != std::u16string_view::npos;
    }
    std::shared_ptr<const INameTest> ForAnotherThread() const override
    {
        return std::make_shared<CCancellingTest>(m_cancel, m_strTrigger);
    }

private:
    std::atomic<bool>& m_cancel;
    std::u16string m_strTrigger;
};

// Whether part holds hits of whole only, each once, in whole's order.
bool InOrderWithin(const std::vector<Hit>& part, const std::vector<Hit>& whole)
{
    size_t at = 0;
    for (const Hit& hit : part) {
        while (at < whole.size() && whole[at] != hit)
            ++at;
        if (at == whole.size())
            return false;
        ++at;
    }
    return true;
}
}  // namespace

// A cancel part-way: the walk is cut, and what it found stays in the reference order. The
// flag is set by the test of a name that 2,000 more follow in its folder, so names are
// always left untested.
TEST(ParallelSearch, ACancelPartWayKeepsTheHitsInOrder)
{
    std::mt19937 rng(31);
    Trees trees;
    const std::vector<CFolderInfo*> folders =
        GrowRandomly(trees.built, rng, 3000, 4, [&] { return RandomText(rng, u"ab", 4, 1); });
    CFolderInfo& trigger = *folders[folders.size() / 2];
    trees.built.AddFile(trigger, u"stop");
    for (int i = 0; i < 2000; ++i)
        trees.built.AddFile(trigger, u"a");
    trees.Load();
    for (CFolderInfo* root : trees.Roots()) {
        const Outcome whole = Search(*root, CNamePattern(MakeSearchPattern(u"a")), ONE_THREAD);
        for (const Split split : {ONE_THREAD, Split{2, 1}, Split{4, 20}, Split{16, 3}}) {
            std::atomic<bool> cancel{false};
            const CNamePattern pattern(u"*a*", std::make_shared<CCancellingTest>(cancel, u"stop"));
            const Outcome cut = Search(*root, pattern, split, nullptr, cancel);
            EXPECT_TRUE(cut.cut);
            EXPECT_TRUE(cut.failure.empty());
            EXPECT_LT(cut.hits.size(), whole.hits.size());
            EXPECT_TRUE(InOrderWithin(cut.hits, whole.hits)) << split.threads << " threads";
            EXPECT_EQ(cut.shown, int64_t(cut.hits.size()));
        }
    }
}

// The N-th thread the walk starts cannot be started: the walk has fewer threads, the same
// hits, and is neither cut nor failed. A small tree starts no thread at all.
TEST(ParallelSearch, AThreadThatCannotStartLeavesItsPartsToTheOthers)
{
    std::mt19937 rng(37);
    Trees trees;
    GrowRandomly(trees.built, rng, 2000, 4, [&] { return RandomText(rng, u"ab", 4, 1); });
    trees.Load();
    const CNamePattern pattern(MakeSearchPattern(u"ab"));
    for (CFolderInfo* root : trees.Roots()) {
        const Outcome one = Search(*root, pattern, ONE_THREAD);
        for (const int64_t failing : {1, 2, 3}) {
            g_folderTreeTestOptions.m_nFailThread = failing;
            const Outcome split = Search(*root, pattern, {4, 10});
            const int64_t left = g_folderTreeTestOptions.m_nFailThread.exchange(0);
            EXPECT_EQ(left, 0) << "thread " << failing << " was never asked for";
            ExpectSame(split, one, "thread " + std::to_string(failing) + " failing");
        }
        // On every processor but without a part size: a tree of 2,000 entries is one thread's.
        g_folderTreeTestOptions.m_nFailThread = 1;
        ExpectSame(Search(*root, pattern, {16, 0}), one, "small tree");
        EXPECT_EQ(g_folderTreeTestOptions.m_nFailThread.exchange(0), 1);
    }
}

// A chain far deeper than any stack, split into parts along it: no recursion anywhere.
TEST(ParallelSearch, DeepChainsAreSplitWithoutRecursion)
{
    CTestTree tree;
    CFolderInfo* f = &tree.Root();
    for (int i = 0; i < 200000; ++i) {
        f = &tree.AddFolder(*f, u"d", false);
        if (i % 1000 == 0)
            tree.AddFile(*f, u"xd");
    }
    tree.AddFile(*f, u"bottom.d");
    const CNamePattern pattern(MakeSearchPattern(u"d"));
    const Outcome one = Search(tree.Root(), pattern, ONE_THREAD, nullptr, never, false, true);
    ASSERT_EQ(one.hits.size(), 201u);
    for (const Split split : {Split{4, 1}, Split{16, 1000}})
        ExpectSame(Search(tree.Root(), pattern, split, nullptr, never, false, true), one, "deep");
}

// Each thread keeps its hits in blocks of 16,384 until the end, the parts it walked one
// after another in them; handing the parts over in order takes from every thread's blocks
// by turns, and each block goes back once all of its hits are taken.
TEST(ParallelSearch, HitsOfManyBlocksPerThreadComeOutInOrder)
{
    std::mt19937 rng(41);
    CTestTree tree;
    GrowRandomly(tree, rng, 150000, 30, [&] { return RandomText(rng, u"ab", 3, 1); });
    const CNamePattern pattern(MakeSearchPattern(u"*"));
    const Outcome one = Search(tree.Root(), pattern, ONE_THREAD);
    ASSERT_GT(one.hits.size(), 150000u);
    for (const Split split : {Split{2, 3000}, Split{4, 100}})
        ExpectSame(Search(tree.Root(), pattern, split), one, std::to_string(split.threads) + " threads");
}
