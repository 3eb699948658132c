// What the index meets besides damaged bytes: FIFOs and links in its folder, a lock held by a
// stopped update, a system short of threads or memory, the left-overs of killed updates, a
// file where its folder should be. Nothing blocks, nothing aborts, a failed update says why
// and leaves the earlier index as it was.
#include "IndexManifest.h"
#include "LibraryFixture.h"
#include "LibraryIndexTestOptions.h"
#include "LockHolder.h"
#include "NameCodec.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace libraryfixture;

namespace {

// A test that would block for ever is ended by the alarm instead, as a failure.
class CHangGuard {
public:
    CHangGuard() { ::alarm(60); }
    ~CHangGuard() { ::alarm(0); }
};

std::vector<std::string> PartNames(const std::string& indexFolder)
{
    std::vector<std::string> parts;
    if (DIR* dir = ::opendir(indexFolder.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name.size() > 4 && name.substr(name.size() - 4) == ".qix")
                parts.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(parts.begin(), parts.end());
    return parts;
}

bool IsFifo(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

struct CIndexedLibrary {
    CTempDir dir;
    std::unique_ptr<CCatalogLibrary> library;
    std::vector<CLibraryCatalog> catalogs;

    explicit CIndexedLibrary(bool indexed = true)
    {
        std::mt19937 rng(11);
        std::u16string error;
        library = CCatalogLibrary::Open(dir / "lib", error);
        for (int i = 0; i < 3; ++i) {
            const std::string path = dir / ("c" + std::to_string(i) + ".qdx");
            WriteRandomCatalog(path, rng, 800);
            library->Add(path, {}, error);
        }
        catalogs = library->Catalogs(error);
        if (indexed) {
            EXPECT_TRUE(Reindex(Folder(), catalogs).m_strError.empty());
        }
    }
    std::string Folder() const { return library->Folder(); }
    std::string Index() const { return IndexFolder(library->Folder()); }
    std::string Manifest() const { return ManifestPath(Index()); }
    std::string PartOf(size_t i) const
    {
        CManifest manifest;
        EXPECT_TRUE(ReadManifest(Index(), manifest));
        const CManifestEntry* e = manifest.Find(catalogs[i].m_id);
        return e ? Index() + "/" + e->m_strPartName : std::string();
    }
    // Searches by index and checks the hits against the files'; returns how many catalogs
    // the index answered for.
    int64_t SearchMatchesTheFiles() const
    {
        CLibrarySearchOutcome outcome;
        EXPECT_EQ(Search(catalogs, Folder(), u"ab", true, true, true, &outcome),
                  Reference(catalogs, u"ab", true, true));
        EXPECT_TRUE(outcome.m_problems.empty());
        return outcome.m_indexedCatalogs;
    }
};

bool Mentions(const std::vector<std::u16string>& notes, const std::string& path)
{
    const std::u16string wanted = DecodeNativeName(path);
    return std::any_of(notes.begin(), notes.end(), [&](const std::u16string& n) { return n.find(wanted) != n.npos; });
}

}  // namespace

// A FIFO in the manifest's place or in a part's: the search reads those catalogs from their
// files and the update replaces the FIFO, saying so; neither opens it (which would block).
TEST(IndexHazard, AFifoAsManifestOrPartIsPassedOverAndReplaced)
{
    CHangGuard guard;
    for (const bool manifest : {true, false}) {
        SCOPED_TRACE(manifest ? "manifest" : "part");
        CIndexedLibrary s;
        const std::string path = manifest ? s.Manifest() : s.PartOf(1);
        ASSERT_FALSE(path.empty());
        ASSERT_EQ(::unlink(path.c_str()), 0);
        ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
        EXPECT_EQ(s.SearchMatchesTheFiles(), manifest ? 0 : 2);
        EXPECT_FALSE(IsLibraryIndexFresh(s.Folder(), s.catalogs));

        const CIndexUpdateOutcome outcome = Reindex(s.Folder(), s.catalogs);
        EXPECT_TRUE(outcome.m_strError.empty());
        EXPECT_EQ(outcome.m_rebuilt, manifest ? 3 : 1);
        EXPECT_TRUE(Mentions(outcome.m_notes, path));
        EXPECT_FALSE(IsFifo(path));
        EXPECT_EQ(PartNames(s.Index()).size(), 3u);
        EXPECT_EQ(s.SearchMatchesTheFiles(), 3);
    }
}

// A manifest that is a link to a FIFO is never written through: the update fails with a
// message, the FIFO and the link stay, and the parts are as they were.
TEST(IndexHazard, AManifestLinkToAFifoIsNeverWrittenThrough)
{
    CHangGuard guard;
    CIndexedLibrary s;
    const std::string fifo = s.dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_EQ(::unlink(s.Manifest().c_str()), 0);
    ASSERT_EQ(::symlink(fifo.c_str(), s.Manifest().c_str()), 0);
    const std::vector<std::string> before = PartNames(s.Index());
    EXPECT_EQ(s.SearchMatchesTheFiles(), 0);

    const CIndexUpdateOutcome outcome = Reindex(s.Folder(), s.catalogs);
    EXPECT_NE(outcome.m_strError.find(DecodeNativeName(s.Manifest())), std::u16string::npos);
    EXPECT_NE(outcome.m_strError.find(u"通常のファイルではない"), std::u16string::npos);
    EXPECT_EQ(outcome.m_rebuilt, 0);
    EXPECT_TRUE(IsFifo(fifo));
    struct stat st;
    EXPECT_TRUE(::lstat(s.Manifest().c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    // What the unreadable manifest names is not known: the old parts stay, no new one does.
    EXPECT_EQ(PartNames(s.Index()), before);
}

// Another update that holds the lock and never ends (stopped): the wait ends at its limit
// with a message, and the index is as it was; once the lock is free the update goes through.
TEST(IndexHazard, ALockHeldForEverEndsTheWaitAtItsLimit)
{
    CHangGuard guard;
    CIndexedLibrary s(false);
    ASSERT_EQ(::mkdir(s.Index().c_str(), 0777), 0);
    std::atomic<bool> waiting{false}, sawWaiting{false};
    {
        CLockHolder holder(s.Index() + "/lock");
        CIndexLockWait wait;
        wait.m_limit = std::chrono::milliseconds(200);
        wait.m_pWaiting = &waiting;
        const std::atomic<bool> never{false};
        CProgressCounters progress;
        std::atomic<bool> done{false};
        std::thread watcher([&] {
            while (!done.load()) {
                sawWaiting = sawWaiting.load() || waiting.load();
                std::this_thread::yield();
            }
        });
        const CIndexUpdateOutcome outcome = UpdateLibraryIndex(s.Folder(), s.catalogs, false, never, progress, wait);
        done = true;
        watcher.join();
        EXPECT_NE(outcome.m_strError.find(u"0.2 秒待っても終わりません"), std::u16string::npos);
        EXPECT_NE(outcome.m_strError.find(DecodeNativeName(s.Index() + "/lock")), std::u16string::npos);
        EXPECT_FALSE(outcome.m_bCancelled);
        EXPECT_TRUE(sawWaiting.load());
        EXPECT_FALSE(waiting.load());
        EXPECT_TRUE(PartNames(s.Index()).empty());
    }
    EXPECT_TRUE(Reindex(s.Folder(), s.catalogs).m_strError.empty());
    EXPECT_EQ(s.SearchMatchesTheFiles(), 3);
}

// Fewer threads than asked for, down to none: the update still builds every part (on the
// threads it got, or on the calling thread).
TEST(IndexHazard, ThreadsTheSystemWillNotStartLeaveTheWorkToTheOthers)
{
    for (const int failing : {1, 2}) {
        SCOPED_TRACE(failing);
        CIndexedLibrary s(false);
        g_libraryIndexTestOptions.m_nFailThreadStart = failing;
        const CIndexUpdateOutcome outcome = Reindex(s.Folder(), s.catalogs);
        g_libraryIndexTestOptions.m_nFailThreadStart = 0;
        EXPECT_TRUE(outcome.m_strError.empty());
        EXPECT_EQ(outcome.m_rebuilt, 3);
        EXPECT_EQ(s.SearchMatchesTheFiles(), 3);
    }
}

// Memory running out in a part's build fails the update with a message; the earlier index
// (manifest and parts) stays as it was and keeps answering.
TEST(IndexHazard, MemoryRunningOutInAPartBuildLeavesTheOldIndex)
{
    CIndexedLibrary s;
    const std::string manifest = ReadFileBytes(s.Manifest());
    const std::vector<std::string> parts = PartNames(s.Index());
    std::mt19937 rng(3);
    WriteRandomCatalog(s.catalogs[0].m_strPath, rng, 900);  // its part is stale now
    g_libraryIndexTestOptions.m_nFailPartMemory = 1;
    const CIndexUpdateOutcome outcome = Reindex(s.Folder(), s.catalogs, true);
    g_libraryIndexTestOptions.m_nFailPartMemory = 0;
    EXPECT_NE(outcome.m_strError.find(u"メモリが足りません"), std::u16string::npos);
    EXPECT_EQ(outcome.m_rebuilt, 0);
    EXPECT_EQ(ReadFileBytes(s.Manifest()), manifest);
    EXPECT_EQ(PartNames(s.Index()), parts);
    EXPECT_EQ(s.SearchMatchesTheFiles(), 2);
}

// Parts of killed updates (named by no manifest) are removed by the next update as soon as
// it holds the lock, even when it is then cancelled; the parts in use stay.
TEST(IndexHazard, LeftOverPartsGoAtTheNextUpdateEvenWhenItIsCancelled)
{
    CIndexedLibrary s;
    const std::vector<std::string> parts = PartNames(s.Index());
    for (const char* stray : {"c1-99-1-1.qix", "c7-98-2-3.qix"})
        WriteFileBytes(s.Index() + "/" + stray, std::string(4096, 'x'));
    ASSERT_EQ(PartNames(s.Index()).size(), parts.size() + 2);
    const std::atomic<bool> cancel{true};
    CProgressCounters progress;
    EXPECT_TRUE(UpdateLibraryIndex(s.Folder(), s.catalogs, true, cancel, progress).m_bCancelled);
    EXPECT_EQ(PartNames(s.Index()), parts);
    EXPECT_EQ(s.SearchMatchesTheFiles(), 3);
}

// A file where the index folder should be: the update says that, not that the lock file is
// missing; the search reads the catalogs from their files.
TEST(IndexHazard, AFileInPlaceOfTheIndexFolderIsSaidAsSuch)
{
    CIndexedLibrary s(false);
    WriteFileBytes(s.Index(), "not a folder");
    const CIndexUpdateOutcome outcome = Reindex(s.Folder(), s.catalogs);
    EXPECT_EQ(outcome.m_strError, u"索引のフォルダがフォルダではありません: " + DecodeNativeName(s.Index()) +
                                      u" (同じ名前のものが既にあります)");
    EXPECT_EQ(s.SearchMatchesTheFiles(), 0);
}

// A FIFO in a catalog's place: the update does not open it and says what it is.
TEST(IndexHazard, AFifoInACatalogsPlaceIsReportedAsNoRegularFile)
{
    CHangGuard guard;
    CIndexedLibrary s(false);
    ASSERT_EQ(::unlink(s.catalogs[2].m_strPath.c_str()), 0);
    ASSERT_EQ(::mkfifo(s.catalogs[2].m_strPath.c_str(), 0666), 0);
    const CIndexUpdateOutcome outcome = Reindex(s.Folder(), s.catalogs);
    EXPECT_TRUE(outcome.m_strError.empty());
    EXPECT_EQ(outcome.m_rebuilt, 2);
    ASSERT_EQ(outcome.m_problems.size(), 1u);
    EXPECT_EQ(outcome.m_problems[0].m_catalogId, s.catalogs[2].m_id);
    EXPECT_EQ(outcome.m_problems[0].m_strMessage,
              DecodeNativeName(s.catalogs[2].m_strPath) + u" は通常のファイルではありません。");
}
