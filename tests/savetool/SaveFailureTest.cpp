// Brindlet on bad input and at unkind moments, as a user meets it on a terminal: the earlier
// catalog is byte for byte what it was after every failure, no temporary stays, and the
// exit status and the message say what happened.

#include "RunningBrindlet.h"
#include "RunProgram.h"
#include "SaveJob.h"

#include "CatalogReader.h"
#include "FolderInfo.h"
#include "CatalogFormat.h"
#include "SyntheticTree.h"
#include "TempDir.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

extern char** environ;

namespace {

constexpr uid_t NOBODY = 65534;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class CRecordingObserver : public ISaveJobObserver {
public:
    void OnStateText(const char* text) override { m_events.push_back(text); }
    void OnProgressStopped() override {}
    std::vector<std::string> m_events;
};

// A folder that an unprivileged user may write into, with an earlier catalog that this
// user may replace.
class SaveFailure : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
        WriteFileBytes(out, EARLIER);
        GiveAway(out);
        ::mkdir(target.c_str(), 0755);
        WriteFileBytes(target + "/a.txt", "a");
        ::mkdir((target + "/sub").c_str(), 0755);
        WriteFileBytes(target + "/sub/b.txt", "bb");
    }
    static void GiveAway(const std::string& path)
    {
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(path.c_str(), NOBODY, NOBODY), 0);
        }
    }
    void ExpectEarlierCatalogAlone() const
    {
        EXPECT_EQ(ReadFileBytes(out), EARLIER);
        EXPECT_EQ(SortedEntries(dir.Path()), (std::vector<std::string>{"out.qdx", "t"}));
    }

    static inline const std::string EARLIER = "an earlier catalog, not to be lost";
    CTempDir dir;
    std::string target = dir / "t", out = dir / "out.qdx";
};

TEST_F(SaveFailure, UnreadableTargetFailsAndKeepsTheEarlierCatalog)
{
    ASSERT_EQ(::chmod(target.c_str(), 0), 0);
    bool ran = false;
    const CProgramRun run = RunBrindletUnprivileged({"/target", target, "/saveto", out}, ran);
    ::chmod(target.c_str(), 0755);
    if (!ran)
        GTEST_SKIP() << "running as root and " << SETPRIV << " is missing: cannot drop privileges";
    EXPECT_EQ(run.m_nExit, 1);
    EXPECT_EQ(run.m_strErr, "保存対象のフォルダを読み取れません: " + target + " (アクセスが拒否されました)\n");
    EXPECT_FALSE(Contains(run.m_strOut, "完了しました"));
    ExpectEarlierCatalogAlone();
}

// Folders below the top that cannot be read are saved empty, and the user and a script are
// told: each path on standard error, a summary, and exit status 2.
TEST_F(SaveFailure, UnreadableFoldersBelowAndChangedNamesAreReported)
{
    ::mkdir((target + "/closed").c_str(), 0);
    WriteFileBytes(target + "/two\nlines", "x");
    bool ran = false;
    const CProgramRun run = RunBrindletUnprivileged({"/target", target, "/saveto", out}, ran);
    ::chmod((target + "/closed").c_str(), 0755);
    if (!ran)
        GTEST_SKIP() << "running as root and " << SETPRIV << " is missing: cannot drop privileges";
    EXPECT_EQ(run.m_nExit, 2) << run.m_strErr;
    EXPECT_TRUE(Contains(run.m_strErr, "警告: 読み取れないフォルダを空のフォルダとして保存しました: " + target +
                                           "/closed (アクセスが拒否されました)\n"))
        << run.m_strErr;
    EXPECT_TRUE(Contains(run.m_strErr, "警告: 改行を含む名前を変えて保存しました: " + target + "/two\nlines\n"));
    EXPECT_TRUE(Contains(run.m_strErr, "警告: 読み取れなかったフォルダ 1 個、名前を変えたもの 1 個\n"));
    EXPECT_TRUE(Contains(run.m_strOut, "完了しました\n"));
    EXPECT_EQ(LoadCatalog(out).m_header.m_folderTotal, 2);
}

TEST_F(SaveFailure, CompleteSaveExitsWithZeroAndNoWarning)
{
    const CProgramRun run = RunProgram(BRINDLET_PATH, {"/target", target, "/saveto", out});
    EXPECT_EQ(run.m_nExit, 0);
    EXPECT_EQ(run.m_strErr, "");
}

// A result that cannot be written is refused before the scan starts, with its reason.
TEST_F(SaveFailure, UnwritableResultsAreRefusedBeforeTheScan)
{
    ::mkdir((dir / "folder.qdx").c_str(), 0755);
    const struct {
        std::string path, reason;
    } cases[] = {
        {dir / "folder.qdx", "フォルダです"},
        {dir / "no/such/out.qdx", "ファイルまたはフォルダが見つかりません"},
        {dir / (std::string(252, 'n') + ".qdx"), "名前が長すぎます"},
    };
    for (const auto& c : cases) {
        CSaveJob job(target, c.path);
        CRecordingObserver observer;
        const CSaveResult result = job.Run(&observer);
        EXPECT_EQ(result.m_status, CSaveResult::Status::cannotCreate) << c.path;
        EXPECT_EQ(result.m_strMessage, "Failed to open file:" + c.path + " (" + c.reason + ")");
        EXPECT_TRUE(observer.m_events.empty()) << "the scan started for " << c.path;
    }
    EXPECT_EQ(SortedEntries(dir / "folder.qdx"), std::vector<std::string>{});

    ASSERT_EQ(::chmod(out.c_str(), 0444), 0);
    bool ran = false;
    const CProgramRun run = RunBrindletUnprivileged({"/target", target, "/saveto", out}, ran);
    if (!ran)
        GTEST_SKIP() << "running as root and " << SETPRIV << " is missing: cannot drop privileges";
    EXPECT_EQ(run.m_nExit, 1);
    EXPECT_EQ(run.m_strErr, "Failed to open file:" + out + " (アクセスが拒否されました)\n");
    ::rmdir((dir / "folder.qdx").c_str());
    ExpectEarlierCatalogAlone();
}

// Saved through a link: the link stays, the file it names is replaced and keeps its mode;
// and a name at the file system's limit saves.
TEST_F(SaveFailure, LinkedAndLongResultsSave)
{
    ASSERT_EQ(::chmod(out.c_str(), 0640), 0);
    ASSERT_EQ(::symlink("out.qdx", (dir / "link.qdx").c_str()), 0);
    const std::string longName = dir / (std::string(251, 'l') + ".qdx");
    for (const std::string& path : {dir / "link.qdx", longName})
        ASSERT_TRUE(CSaveJob(target, path).Run(nullptr).Succeeded()) << path;

    struct stat st;
    ASSERT_EQ(::lstat((dir / "link.qdx").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(LoadCatalog(out).m_header.m_fileTotal, 2);
    EXPECT_EQ(LoadCatalog(longName).m_header.m_fileTotal, 2);
}

// Paths are bytes: a folder and a result whose names are not UTF-8 save as given.
TEST_F(SaveFailure, PathsThatAreNotUtf8Save)
{
    const std::string oddTarget = dir / "t\xff\xfe";
    const std::string oddOut = dir / "c\xe9.qdx";
    ::mkdir(oddTarget.c_str(), 0755);
    WriteFileBytes(oddTarget + "/x", "x");
    const CProgramRun run = RunProgram(BRINDLET_PATH, {"/target", oddTarget, "/saveto", oddOut});
    EXPECT_EQ(run.m_nExit, 0) << run.m_strErr;
    EXPECT_EQ(LoadCatalog(oddOut).m_header.m_fileTotal, 1);
}

// A file-size limit ends in a message and the earlier catalog, not in a silent death. (The
// limit also binds the test's capture of the messages, so it leaves room for them.)
TEST_F(SaveFailure, FileSizeLimitIsAnError)
{
    if (::access("/usr/bin/prlimit", X_OK) != 0)
        GTEST_SKIP() << "prlimit is missing";
    const CProgramRun run =
        RunProgram("/usr/bin/prlimit", {"--fsize=2000", "--", BRINDLET_PATH, "/target", target, "/saveto", out});
    EXPECT_EQ(run.m_nExit, 1);
    EXPECT_TRUE(Contains(run.m_strErr, "(ファイルサイズの上限を超えました)")) << run.m_strErr;
    ExpectEarlierCatalogAlone();
}

// Interrupted while the catalog is being made: the temporary goes, the earlier catalog stays,
// and the status is the usual one for the signal.
TEST_F(SaveFailure, InterruptedSavesKeepTheEarlierCatalog)
{
    CTreeShape shape;
    shape.m_entries = 40000;  // a save long enough that the signal always finds it running
    MakeSyntheticFolder(dir / "big", shape);
    CTempDir logs;
    const std::string results = dir / "results";
    ::mkdir(results.c_str(), 0755);
    const std::string result = results + "/out.qdx";
    for (int sig : {SIGINT, SIGTERM, SIGKILL}) {
        WriteFileBytes(result, EARLIER);
        // One reading thread: the slower save leaves the signal more time on a busy machine.
        CRunningBrindlet brindlet({"/threads", "1", "/target", dir / "big", "/saveto", result}, logs / "log");
        ASSERT_GT(brindlet.Pid(), 0);
        ASSERT_TRUE(brindlet.WaitForFileIn(results));
        ::kill(brindlet.Pid(), sig);
        EXPECT_EQ(brindlet.Wait(), 128 + sig) << ReadFileBytes(logs / "log");
        EXPECT_EQ(ReadFileBytes(result), EARLIER) << sig;
        EXPECT_EQ(SortedEntries(results), std::vector<std::string>{"out.qdx"}) << sig;
    }
}

// Two saves to one result at the same moment: one complete catalog, no mix, no temporary.
TEST_F(SaveFailure, ConcurrentSavesLeaveOneCompleteCatalog)
{
    CTreeShape shape;
    shape.m_entries = 3000;
    const int64_t entries = MakeSyntheticFolder(dir / "big", shape);
    CTempDir logs;
    for (int round = 0; round < 3; ++round) {
        CRunningBrindlet first({"/target", dir / "big", "/saveto", out}, logs / "log");
        CRunningBrindlet second({"/target", dir / "big", "/saveto", out}, logs / "log");
        EXPECT_EQ(first.Wait(), 0);
        EXPECT_EQ(second.Wait(), 0);
        const CCatalogHeader header = LoadCatalog(out).m_header;
        EXPECT_EQ(header.m_folderTotal + header.m_fileTotal, entries);
        EXPECT_EQ(SortedEntries(dir.Path()), (std::vector<std::string>{"big", "out.qdx", "t"}));
    }
}

}  // namespace
