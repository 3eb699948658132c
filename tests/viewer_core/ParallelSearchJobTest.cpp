// The document's search job with its walk split over threads: the count only rises while
// it runs and ends at the hits handed over, a cancel keeps hits in the reference order, and
// a walk to its end gives the one-thread hits.

#include "BrowseTestOptions.h"
#include "FakeHost.h"
#include "FolderInfo.h"
#include "ProgressCounters.h"
#include "QuorrinDoc.h"
#include "TestTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

using namespace testtree;

namespace {
struct DocWithTree {
    CFakeHost host;
    CQuorrinDoc doc{host};
    explicit DocWithTree(CTestTree& tree)
    {
        tree.Finish();
        doc.m_pRootFolder = tree.Take();
    }
    std::vector<CFileInfo*> Hits() const
    {
        std::vector<CFileInfo*> hits;
        for (const CSearchResult& r : doc.m_searchResults)
            hits.push_back(r.m_pItem);
        return hits;
    }
    // A search job to its end, or cancelled once the count passes cancelAt.
    void Search(int64_t cancelAt)
    {
        ASSERT_TRUE(doc.BeginSearch());
        std::atomic<bool> finished{false};
        doc.StartSearch(u"hit", SearchType::SEARCH_BOTH, SearchScope::SCOPE_ALL, [&] { finished = true; });
        int64_t seen = 0;
        while (!finished.load()) {
            const int64_t n = ReadCounter(doc.GetSearchProgress().m_found);
            EXPECT_GE(n, seen);
            seen = n;
            if (n > cancelAt)
                doc.CancelSearch();
        }
        doc.FinishSearch();
        EXPECT_EQ(int64_t(doc.m_searchResults.size()), ReadCounter(doc.GetSearchProgress().m_found));
    }
};
}  // namespace

TEST(ParallelSearchJob, CountsRiseAndCancelledHitsStayInOrder)
{
    CTestTree tree;
    for (int i = 0; i < 300; ++i) {
        CFolderInfo& f = tree.AddFolder(tree.Root(), i % 7 ? u"f" : u"hit");
        for (int j = 0; j < 100; ++j)
            tree.AddFile(f, j % 3 ? u"hit" : u"miss");
        tree.AddFile(tree.AddFolder(f, u"sub"), u"hit.txt");
    }
    DocWithTree d(tree);
    d.Search(INT64_MAX);
    const std::vector<CFileInfo*> whole = d.Hits();
    ASSERT_FALSE(d.doc.WasSearchCancelled());
    g_browseTestOptions.m_nSearchThreads = 4;
    g_browseTestOptions.m_nSearchPartEntries = 50;
    d.Search(INT64_MAX);
    EXPECT_EQ(d.Hits(), whole);
    EXPECT_FALSE(d.doc.WasSearchCancelled());
    d.Search(2000);
    const std::vector<CFileInfo*> cut = d.Hits();
    g_browseTestOptions = {};
    // Each kept hit once, in the order of the whole list.
    size_t at = 0;
    for (CFileInfo* hit : cut) {
        while (at < whole.size() && whole[at] != hit)
            ++at;
        ASSERT_LT(at, whole.size()) << "a hit out of order, or twice";
        ++at;
    }
    EXPECT_EQ(d.doc.WasSearchCancelled(), cut.size() < whole.size());
}
