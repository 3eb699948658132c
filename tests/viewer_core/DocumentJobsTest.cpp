// The document's two background jobs under unkind timing: closing, opening another catalog
// and searching while a load or a search runs, round after round. Every request is served
// or refused as the document's state says, and under ThreadSanitizer (the tsan preset runs
// this suite) no worker touches what the user-interface thread reads meanwhile.

#include "FakeHost.h"
#include "FolderInfo.h"
#include "QuorrinDoc.h"
#include "SyntheticTree.h"
#include "TestTree.h"

#include <gtest/gtest.h>

#include <memory>

using namespace testtree;
using namespace std::chrono_literals;

namespace {

TEST(DocumentJobs, CloseOpenAndSearchWhileJobsRun)
{
    CTempDir dir;
    CTreeShape shape;
    shape.m_entries = 20000;
    WriteSyntheticCatalog(dir / "big.qdx", shape);
    shape.m_entries = 200;
    WriteSyntheticCatalog(dir / "small.qdx", shape);

    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(round);
        CFakeHost host;
        auto doc = std::make_unique<CQuorrinDoc>(host);
        doc->SetTestOptions({.m_loadPause = round % 2 ? 0ms : 2ms});
        ASSERT_TRUE(doc->OnOpenDocument(dir / "big.qdx"));
        // While loading: no second open, no search, no new document.
        EXPECT_EQ(doc->GetState(), CQuorrinDoc::State::loading);
        EXPECT_FALSE(doc->OnOpenDocument(dir / "small.qdx"));
        EXPECT_FALSE(doc->BeginSearch());
        EXPECT_FALSE(doc->OnNewDocument());

        switch (round % 4) {
        case 0:  // the window closes while the load runs
            doc.reset();
            continue;
        case 1:  // the load is stopped, another catalog opens
            doc->StopLoad();
            EXPECT_EQ(doc->GetState(), CQuorrinDoc::State::empty);
            ASSERT_TRUE(doc->OnOpenDocument(dir / "small.qdx"));
            ASSERT_TRUE(host.PumpUntilFinished(*doc));
            break;
        default:
            ASSERT_TRUE(host.PumpUntilFinished(*doc));
            break;
        }
        ASSERT_EQ(doc->GetState(), CQuorrinDoc::State::ready);
        ASSERT_NE(doc->m_pRootFolder, nullptr);

        // A search runs; meanwhile opening is refused.
        ASSERT_TRUE(doc->BeginSearch());
        std::atomic<bool> finished{false};
        doc->StartSearch(u"file", SearchType::SEARCH_BOTH, SearchScope::SCOPE_ALL, [&] { finished = true; });
        EXPECT_FALSE(doc->OnOpenDocument(dir / "small.qdx"));
        EXPECT_EQ(doc->GetState(), CQuorrinDoc::State::searching);
        switch (round % 4) {
        case 2:  // the window closes while the search runs
            doc.reset();
            continue;
        case 3:  // the search is stopped, another catalog opens
            doc->StopSearch();
            break;
        default:
            while (!finished.load())
                std::this_thread::yield();
            doc->FinishSearch();
            EXPECT_FALSE(doc->m_searchResults.empty());
            break;
        }
        ASSERT_EQ(doc->GetState(), CQuorrinDoc::State::ready);
        ASSERT_TRUE(doc->OnOpenDocument(dir / "small.qdx"));
        EXPECT_TRUE(doc->m_searchResults.empty());
        ASSERT_TRUE(host.PumpUntilFinished(*doc));
        EXPECT_EQ(doc->GetState(), CQuorrinDoc::State::ready);
    }
}

}  // namespace
