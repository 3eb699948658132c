/*
 * Follows a document through opening, loading, stopping and closing. OnOpenDocument starts a
 * thread that reads the catalog and posts commands to the fake host; the test thread pumps them
 * back into the document, which takes over the new tree when it handles ID_LOAD_FINISHED. Loader
 * bundles the host, document, views and progress fake for this. The QuorrinDocStop tests share one
 * large catalog and interrupt its load at various points. The last test runs in a child process
 * because it takes away the right to start threads.
 */
#include "FakeHost.h"
#include "FolderInfo.h"
#include "InChild.h"
#include "NameCodec.h"
#include "ProgressCounters.h"
#include "QuorrinDoc.h"
#include "SyntheticTree.h"
#include "TestTree.h"
#include "ViewerStrings.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <optional>

using namespace testtree;
using namespace std::chrono_literals;

namespace {
// The fake host's events for a posted command and for a status string.
std::string Post(uint32_t id) { return "post " + std::to_string(id); }
std::string Status(uint32_t stringId) { return "status " + std::to_string(stringId); }

// The 220-byte example catalog: an empty folder A and a 5-byte file a.txt.
void WriteSmallCatalog(const std::string& path)
{
    CTestTree t;
    t.AddFolder(t.Root(), u"A");
    t.AddFile(t.Root(), u"a.txt", 5);
    t.Store(path);
}

// The members are built in this order: the document needs the host, and the views need viewLog.
struct Loader {
    CFakeHost host;
    CQuorrinDoc doc{host};
    std::vector<std::string> viewLog;
    CFakeView tree{"tree", viewLog}, list{"list", viewLog}, results{"results", viewLog};
    CFakeProgress progress;
    Loader()
    {
        // The order of these calls is the order in which the expected view logs list the views.
        doc.AddView(&tree);
        doc.AddView(&list);
        doc.AddView(&results);
        doc.SetLoadProgress(&progress);
        // Shortens the pause in a load to a millisecond. Tests that have to catch a load in the
        // middle set a longer one.
        doc.SetTestOptions({.m_loadPause = 1ms});
    }
    // Opens path and runs the user-interface thread until the load has finished.
    bool Load(const std::string& path)
    {
        // When the open is refused no ID_LOAD_FINISHED will come, and pumping would wait out its
        // full timeout.
        if (!doc.OnOpenDocument(path))
            return false;
        // The loading flag may already be clear again here: a short or damaged file can be
        // done with before this thread looks.
        EXPECT_TRUE(host.PumpUntilFinished(doc));
        EXPECT_FALSE(doc.IsLoading());
        return true;
    }
    // Keeps posted commands and failure reports in their common order and drops status lines,
    // warnings and beeps, so a test can check that a report came before the final command.
    std::vector<std::string> Posts()
    {
        std::vector<std::string> posts;
        for (const std::string& e : host.Events())
            if (e.rfind("post", 0) == 0 || e == "report")
                posts.push_back(e);
        return posts;
    }
};

// Widens byte by byte, which is right for ASCII only. Paths with other bytes need Utf8ToUtf16.
std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }
}  // namespace

TEST(QuorrinDoc, SuccessfulLoad)
{
    CTempDir dir;
    WriteSmallCatalog(dir / "disk1.qdx");
    // Pins the catalog size that the cut offsets in CutFileDiscardsBothTrees rely on: all of them
    // lie below 220.
    ASSERT_EQ(ReadFileBytes(dir / "disk1.qdx").size(), 220u);
    Loader l;
    ASSERT_TRUE(l.Load(dir / "disk1.qdx"));
    EXPECT_EQ(l.Posts(), (std::vector<std::string>{Post(ID_LOAD_STARTED), Post(ID_LOAD_READING),
                                                   Post(ID_LOAD_TREE_READ), Post(ID_LOAD_FINISHED)}));
    const std::vector<std::string> events = l.host.Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "status 37000"), 1);
    // The idle text is shown while ID_LOAD_FINISHED is being handled, so it comes after the last
    // post.
    EXPECT_EQ(events.back(), Status(AFX_IDS_IDLEMESSAGE));
    EXPECT_EQ(l.doc.m_nStatusMessageId, 57345u);
    // The window is prepared before it is shown, and the timer stops before it is hidden. The
    // counts are refreshed once after each change of stage, so the last numbers do not depend on
    // the timer.
    EXPECT_EQ(l.progress.m_log,
              (std::vector<std::u16string>{u"status 読み込み準備中", u"clear", u"show", u"timer on",
                                           u"status ファイル読み込み中", u"counts", u"status ウィンドウ設定中",
                                           u"counts", u"timer off", u"hide"}));
    // The views dropped their rows at the open and were refreshed once, in order.
    EXPECT_EQ(l.viewLog, (std::vector<std::string>{"tree drop", "list drop", "results drop", "tree hint 0",
                                                   "list hint 0", "results hint 0"}));
    ASSERT_TRUE(l.doc.m_pRootFolder);
    const CFolderInfo& root = *l.doc.m_pRootFolder;
    // The totals leave out the top folder itself: one folder, A, and one file of 5 bytes.
    EXPECT_EQ(root.m_folderCount, 1);
    EXPECT_EQ(root.m_fileCount, 1);
    EXPECT_EQ(root.m_totalSize, 5);
    ASSERT_EQ(root.m_subFolders.size(), 1u);
    EXPECT_EQ(root.m_subFolders[0]->m_parent, &root);
    EXPECT_EQ(root.m_subFolders[0]->m_findData.cFileName(), u"A");
    // The loaded counters count what was read, the stored ones repeat the totals written in the
    // file. They agree here, but need not, as TotalsThatDifferFromTheFileLoadNormally shows.
    EXPECT_EQ(ReadCounter(l.doc.GetLoadProgress().m_loadedFolders), 1);
    EXPECT_EQ(ReadCounter(l.doc.GetLoadProgress().m_loadedFiles), 1);
    EXPECT_EQ(ReadCounter(l.doc.GetLoadProgress().m_storedFolders), 1);
    EXPECT_EQ(ReadCounter(l.doc.GetLoadProgress().m_storedFiles), 1);
    EXPECT_EQ(l.progress.m_pWatched, &l.doc.GetLoadProgress());  // what the progress window shows
    EXPECT_EQ(l.doc.m_strFileName, u"disk1.qdx");
    EXPECT_EQ(l.doc.m_strLoadPath, dir / "disk1.qdx");
    EXPECT_TRUE(l.host.Reports().empty());
}

TEST(QuorrinDoc, MissingFileKeepsThePreviousTree)
{
    CTempDir dir;
    WriteSmallCatalog(dir / "disk1.qdx");
    Loader l;
    ASSERT_TRUE(l.Load(dir / "disk1.qdx"));
    // Comparing addresses later proves that the very same tree is still there and not an equal one
    // loaded again.
    const CFolderInfo* previous = l.doc.m_pRootFolder.get();
    l.host.Clear();
    l.viewLog.clear();
    EXPECT_FALSE(l.doc.OnOpenDocument(dir / "nothing.qdx"));
    EXPECT_EQ(l.host.Reports(), (std::vector<std::u16string>{U16(dir / "nothing.qdx") + u" が見つかりませんでした。"}));
    EXPECT_EQ(l.doc.m_pRootFolder.get(), previous);
    EXPECT_FALSE(l.doc.IsLoading());
    EXPECT_TRUE(l.viewLog.empty());
    // The open fails before anything is posted, so there is nothing to pump.
    EXPECT_EQ(l.host.Queued(), 0u);
}

TEST(QuorrinDoc, FolderIsRefusedAsAFolder)
{
    CTempDir dir;
    Loader l;
    EXPECT_FALSE(l.doc.OnOpenDocument(dir.Path()));
    EXPECT_EQ(l.host.Reports(), (std::vector<std::u16string>{U16(dir.Path()) + u" はフォルダです。"}));
}

// A path that is not UTF-8 is named in a message with U+FFFD, never with stray UTF-16 units.
TEST(QuorrinDoc, MessagesShowBytesThatAreNotUtf8AsReplacementCharacters)
{
    CTempDir dir;
    Loader l;
    EXPECT_FALSE(l.doc.OnOpenDocument(dir / "missing\xff.qdx"));
    EXPECT_EQ(l.host.Reports(),
              (std::vector<std::u16string>{U16(dir.Path()) + u"/missing\uFFFD.qdx が見つかりませんでした。"}));
}

TEST(QuorrinDoc, ZeroLengthFileIsAnEmptyDocument)
{
    CTempDir dir;
    WriteSmallCatalog(dir / "disk1.qdx");
    WriteFileBytes(dir / "empty.qdx", "");
    Loader l;
    ASSERT_TRUE(l.Load(dir / "disk1.qdx"));
    l.host.Clear();
    // The load succeeds and leaves no tree. The reading and tree-read commands are skipped, but
    // ID_LOAD_FINISHED still comes.
    ASSERT_TRUE(l.Load(dir / "empty.qdx"));
    EXPECT_EQ(l.doc.m_pRootFolder, nullptr);
    EXPECT_TRUE(l.host.Reports().empty());
    EXPECT_EQ(l.Posts(), (std::vector<std::string>{Post(ID_LOAD_STARTED), Post(ID_LOAD_FINISHED)}));
    EXPECT_EQ(l.doc.m_nStatusMessageId, 57345u);
}

TEST(QuorrinDoc, CutFileDiscardsBothTrees)
{
    CTempDir dir;
    WriteSmallCatalog(dir / "disk1.qdx");
    const std::string bytes = ReadFileBytes(dir / "disk1.qdx");
    Loader l;
    // A cut at every offset inside an integer field or a record fails; the previous tree
    // and the partial one are gone, and the document ends Empty and idle.
    for (size_t cut : {size_t(5), size_t(16), size_t(40), size_t(80), size_t(120), size_t(160), size_t(200)}) {
        // Each round begins with a good load, so that there is a previous tree for the damaged
        // file to push out.
        ASSERT_TRUE(l.Load(dir / "disk1.qdx"));
        ASSERT_TRUE(l.doc.m_pRootFolder);
        // Points into the tree that is about to be destroyed, so the document has to reset it or
        // it would dangle.
        l.doc.m_pCurrentFolder = l.doc.m_pRootFolder.get();
        l.host.Clear();
        l.progress.m_log.clear();
        WriteFileBytes(dir / "cut.qdx", std::string_view(bytes).substr(0, cut));
        // Opening a damaged file still counts as opened. The error turns up during the load and
        // arrives as a report, not as a false result.
        ASSERT_TRUE(l.Load(dir / "cut.qdx"));
        EXPECT_EQ(l.doc.m_pRootFolder, nullptr) << cut;
        EXPECT_EQ(l.doc.m_pCurrentFolder, nullptr);
        // The reader's line, then the file and why: every cut of a catalog reads as one.
        const std::u16string report = u"予期しないファイル形式です。\n" + Utf8ToUtf16(dir / "cut.qdx") +
                                      u": 途中で切れています (" + Utf8ToUtf16(std::to_string(cut)) + u" バイト)";
        EXPECT_EQ(l.host.Reports(), (std::vector<std::u16string>{report})) << cut;
        const std::vector<std::string> posts = l.Posts();
        // Stops here if there are too few entries, because posts.size() - 2 below would wrap
        // around for a shorter list.
        ASSERT_GE(posts.size(), 3u);
        EXPECT_EQ(posts[posts.size() - 2], "report");  // the report comes before ID_LOAD_FINISHED
        EXPECT_EQ(posts.back(), Post(ID_LOAD_FINISHED));
        EXPECT_EQ(l.doc.m_nStatusMessageId, 57345u);
        EXPECT_EQ(l.progress.m_log.back(), u"hide");
    }
}

TEST(QuorrinDoc, TotalsThatDifferFromTheFileLoadNormally)
{
    CTempDir dir;
    CTestTree t;
    CFolderInfo& a = t.AddFolder(t.Root(), u"A");
    t.AddFile(a, u"1");
    t.AddFile(a, u"2");
    t.AddFile(t.Root(), u"3");
    // Stores totals of 0 folders and 1 file for a tree that has 1 folder and 3 files.
    t.Store(dir / "lying.qdx", 0, 1);
    Loader l;
    ASSERT_TRUE(l.Load(dir / "lying.qdx"));
    ASSERT_TRUE(l.doc.m_pRootFolder);
    EXPECT_TRUE(l.host.Reports().empty());
    EXPECT_EQ(ReadCounter(l.doc.GetLoadProgress().m_storedFolders), 0);
    EXPECT_EQ(ReadCounter(l.doc.GetLoadProgress().m_storedFiles), 1);
    EXPECT_EQ(ReadCounter(l.doc.GetLoadProgress().m_loadedFolders), 1);
    EXPECT_EQ(ReadCounter(l.doc.GetLoadProgress().m_loadedFiles), 3);
    EXPECT_EQ(l.doc.m_pRootFolder->m_fileCount, 3);  // stored as 1, summed while loading
}

TEST(QuorrinDoc, ANewLoadClearsResultsAndSelection)
{
    CTempDir dir;
    WriteSmallCatalog(dir / "disk1.qdx");
    Loader l;
    ASSERT_TRUE(l.Load(dir / "disk1.qdx"));
    // The cancel flag for the search; it stays false, so the search runs to its end.
    const std::atomic<bool> never{false};
    l.doc.RunSearch(u"*", SearchType::SEARCH_BOTH, SearchScope::SCOPE_ALL, never);
    // The catalog holds only A and a.txt below the top, so the third hit is the top folder itself.
    EXPECT_EQ(l.doc.m_searchResults.GetCount(), 3);
    l.doc.m_pCurrentFolder = l.doc.m_pRootFolder->m_subFolders[0].get();
    // Results and current folder both point into the old tree, so they have to go together with
    // it.
    ASSERT_TRUE(l.Load(dir / "disk1.qdx"));
    EXPECT_EQ(l.doc.m_searchResults.GetCount(), 0);
    EXPECT_EQ(l.doc.m_pCurrentFolder, nullptr);
    EXPECT_TRUE(l.doc.m_pRootFolder);
}

TEST(QuorrinDoc, NoNewOpenUntilFinishedHasBeenHandled)
{
    CTempDir dir;
    WriteSmallCatalog(dir / "disk1.qdx");
    Loader l;
    ASSERT_TRUE(l.doc.OnOpenDocument(dir / "disk1.qdx"));
    // Waits without handling the command, which holds the document between the end of the reading
    // and the handover of the tree.
    ASSERT_TRUE(l.host.WaitForPost(ID_LOAD_FINISHED));
    // The load has ended, but its ID_LOAD_FINISHED is still queued: the tree is not handed
    // over yet, so the document is still loading.
    EXPECT_EQ(l.doc.GetState(), CQuorrinDoc::State::loading);
    EXPECT_EQ(l.doc.m_pRootFolder, nullptr);
    EXPECT_FALSE(l.doc.OnOpenDocument(dir / "disk1.qdx"));
    EXPECT_FALSE(l.doc.OnNewDocument());
    EXPECT_FALSE(l.doc.BeginSearch());
    ASSERT_TRUE(l.host.PumpUntilFinished(l.doc));
    EXPECT_EQ(l.doc.GetState(), CQuorrinDoc::State::ready);
    // Once the command has been handled, opening and emptying the document are allowed again.
    EXPECT_TRUE(l.Load(dir / "disk1.qdx"));
    EXPECT_TRUE(l.doc.OnNewDocument());
    EXPECT_EQ(l.doc.m_pRootFolder, nullptr);
    EXPECT_EQ(l.doc.GetState(), CQuorrinDoc::State::empty);
}

TEST(QuorrinDoc, UpdateAllViewsSkipsTheSender)
{
    CFakeHost host;
    CQuorrinDoc doc(host);
    std::vector<std::string> log;
    CFakeView a("a", log), b("b", log), c("c", log);
    doc.AddView(&a);
    doc.AddView(&b);
    doc.AddView(&c);
    // The view passed as sender is left out, as it made the change itself. A null sender, as
    // below, reaches every view.
    doc.UpdateAllViews(&b, UpdateHint::HINT_FOLDER_SELECTED, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a hint 1", "c hint 1"}));
    doc.RemoveView(&a);
    log.clear();
    doc.UpdateAllViews(nullptr, UpdateHint::HINT_SEARCH_DONE, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"b hint 3", "c hint 3"}));
}

// Writes one catalog of 300,000 entries for the whole suite, as making it again for each test
// would be slow. The tests only read it.
class QuorrinDocStop : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Held by pointer so that the folder is made and removed with the suite, not during static
        // initialisation and exit.
        s_dir = new CTempDir;
        CTreeShape shape;
        shape.m_entries = 300000;
        WriteSyntheticCatalog(*s_dir / "big.qdx", shape);
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    static CTempDir* s_dir;
};
CTempDir* QuorrinDocStop::s_dir = nullptr;

TEST_F(QuorrinDocStop, SecondOpenIsRefusedWhileLoading)
{
    Loader l;
    // Ten seconds of pause keep the first load running while the second open and the new document
    // are tried.
    l.doc.SetTestOptions({.m_loadPause = 10s});
    ASSERT_TRUE(l.doc.OnOpenDocument(*s_dir / "big.qdx"));
    EXPECT_FALSE(l.doc.OnOpenDocument(*s_dir / "big.qdx"));
    EXPECT_FALSE(l.doc.OnNewDocument());
    const auto start = std::chrono::steady_clock::now();
    l.doc.StopLoad();
    // The limit is half of the pause, so this passes only if StopLoad wakes the thread and does
    // not sit the pause out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_FALSE(l.doc.IsLoading());
    EXPECT_EQ(l.doc.m_pRootFolder, nullptr);
    // Being stopped is not a failure, so nothing is reported.
    EXPECT_TRUE(l.host.Reports().empty());
    // The stopped thread posts no ID_LOAD_FINISHED.
    const std::vector<std::string> posts = l.Posts();
    EXPECT_TRUE(std::find(posts.begin(), posts.end(), Post(ID_LOAD_FINISHED)) == posts.end());
}

TEST_F(QuorrinDocStop, ClosingStopsALoadInItsPause)
{
    // On the heap so that the destruction can be triggered and timed within the test.
    auto l = std::make_unique<Loader>();
    l->doc.SetTestOptions({.m_loadPause = 30s});
    ASSERT_TRUE(l->doc.OnOpenDocument(*s_dir / "big.qdx"));
    ASSERT_TRUE(l->host.WaitForPost(ID_LOAD_READING));
    const auto start = std::chrono::steady_clock::now();
    l.reset();  // the document's destructor stops the load and waits for its thread
    // The pause is 30 seconds, so a destructor that merely waited for it to end would miss this
    // limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST_F(QuorrinDocStop, ClosingStopsALoadWhileReading)
{
    // Where the stop lands depends on thread timing, so several rounds give it the chance to hit
    // different moments.
    for (int i = 0; i < 3; ++i) {
        Loader l;
        l.doc.SetTestOptions({.m_loadPause = 0ms});
        ASSERT_TRUE(l.doc.OnOpenDocument(*s_dir / "big.qdx"));
        ASSERT_TRUE(l.host.WaitForPost(ID_LOAD_STARTED));
        l.doc.StopLoad();
        EXPECT_FALSE(l.doc.IsLoading());
        // Stopped (tree discarded) or, on a fast machine, already finished.
        const std::vector<std::string> posts = l.Posts();
        // Nothing has been pumped, so a tree found here after a finished load was taken over by
        // StopLoad itself. It must be there exactly when ID_LOAD_FINISHED was posted.
        const bool finished = std::find(posts.begin(), posts.end(), Post(ID_LOAD_FINISHED)) != posts.end();
        EXPECT_EQ(l.doc.m_pRootFolder != nullptr, finished);
        EXPECT_TRUE(l.host.Reports().empty());
    }
}

TEST_F(QuorrinDocStop, LoadsTheWholeSyntheticCatalog)
{
    Loader l;
    ASSERT_TRUE(l.Load(*s_dir / "big.qdx"));
    ASSERT_TRUE(l.doc.m_pRootFolder);
    // Folders and files together make up the 300,000 entries asked for; the top folder is not
    // counted.
    EXPECT_EQ(ReadCounter(l.doc.GetLoadProgress().m_loadedFolders) + ReadCounter(l.doc.GetLoadProgress().m_loadedFiles),
              300000);
    EXPECT_EQ(ReadCounter(l.doc.GetLoadProgress().m_loadedFolders),
              ReadCounter(l.doc.GetLoadProgress().m_storedFolders));
    EXPECT_EQ(ReadCounter(l.doc.GetLoadProgress().m_loadedFiles), ReadCounter(l.doc.GetLoadProgress().m_storedFiles));
}

// No thread can be started for a load (a limit on processes): the open fails with a message
// and the catalog shown before stays, with its folder selected and the views untouched.
// Run in a child process as another user, since root is not held to the limit.
TEST(QuorrinDoc, ALoadWithoutAThreadKeepsThePreviousTree)
{
    CTempDir dir;
    WriteSmallCatalog(dir / "disk1.qdx");
    WriteSmallCatalog(dir / "disk2.qdx");
    ::chmod(dir.Path().c_str(), 0755);
    // The child tells its findings as one string, which the parent compares as a whole. The
    // catalogs are written beforehand by the parent, and the folder is opened to other users so
    // that the child can read them.
    const std::optional<std::string> outcome = inchild::Run(
        [&]() -> std::string {
            // This first load needs a thread of its own, so it has to finish before the limit is
            // set.
            Loader l;
            if (!l.Load(dir / "disk1.qdx"))
                return "first load failed";
            CFolderInfo* folder = l.doc.m_pRootFolder->m_subFolders[0].get();
            l.doc.m_pCurrentFolder = folder;
            // Leaves only what the second open causes in the logs.
            l.host.Clear();
            l.viewLog.clear();
            // From here this user may run no more processes, so no thread either.
            const struct rlimit none = {0, 0};
            // Linux counts threads as processes for this limit. The hard limit drops to 0 as well,
            // so it cannot be raised again, which is one more reason to do this in a child.
            if (::setrlimit(RLIMIT_NPROC, &none) != 0)
                return "no limit";
            std::string text;
            text += l.doc.OnOpenDocument(dir / "disk2.qdx") ? "opened;" : "refused;";
            for (const std::u16string& report : l.host.Reports())
                text += std::string(report == TEXT_NO_THREAD ? "no thread" : "other report") + ";";
            text += l.doc.m_pRootFolder && l.doc.m_pCurrentFolder == folder ? "tree kept;" : "tree lost;";
            text += l.viewLog.empty() && !l.doc.IsLoading() ? "views untouched" : "views told";
            // Adds text only when something is wrong, which is why the expected string ends with
            // "views untouched".
            text += l.doc.m_strLoadPath == dir / "disk1.qdx" ? "" : ";path changed";
            return text;
        },
        inchild::NOBODY);
    // A missing outcome is excused only when the test is not run by root; for root it is a
    // failure, caught by the next check.
    if (!outcome && ::getuid() != 0)
        GTEST_SKIP() << "needs root to run the child as another user";
    ASSERT_TRUE(outcome);
    EXPECT_EQ(*outcome, "refused;no thread;tree kept;views untouched");
}
