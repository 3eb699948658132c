// A save with /hash: hashing is a phase of its own between reading and saving; files it
// cannot read end the save with status 2 and a warning each; a cancel, a signal or a limit
// of the process while it hashes leaves the earlier catalog byte for byte; and its progress
// texts.

#include "RunningBrindlet.h"
#include "RunProgram.h"
#include "SaveJob.h"

#include "CommandLineInfo.h"
#include "FolderTreeTestOptions.h"
#include "ProgressCounters.h"
#include "TempDir.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

extern char** environ;

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class CRecordingObserver : public ISaveJobObserver {
public:
    void OnStateText(const char* text) override
    {
        m_events.push_back(text);
        if (m_pCancelAt && m_events.back() == m_pCancelAt)
            m_pJob->Cancel();
    }
    void OnProgressStopped() override {}
    std::vector<std::string> m_events;
    const char* m_pCancelAt = nullptr;  // the state text on which to cancel m_pJob
    CSaveJob* m_pJob = nullptr;
};

// A target of a few files beside an earlier catalog that nobody may lose.
class SaveHash : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
        WriteFileBytes(out, EARLIER);
        ::mkdir(target.c_str(), 0755);
        WriteFileBytes(target + "/a.txt", "a");
        ::mkdir((target + "/sub").c_str(), 0755);
        WriteFileBytes(target + "/sub/b.txt", "bb");
    }
    void TearDown() override
    {
        g_folderTreeTestOptions.m_nFailFileOpen = 0;
        g_folderTreeTestOptions.m_nOpenErrno = EMFILE;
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

TEST_F(SaveHash, HashingIsAPhaseBetweenReadingAndSaving)
{
    for (const bool hash : {false, true}) {
        CSaveJob job(target, out, 2, {hash, 2});
        CRecordingObserver observer;
        const CSaveResult result = job.Run(&observer);
        ASSERT_TRUE(result.Succeeded()) << result.m_strMessage;
        EXPECT_FALSE(result.HasWarnings());
        const std::vector<std::string> phases = hash ? std::vector<std::string>{"Reading folders", "Hashing", "Saving"}
                                                     : std::vector<std::string>{"Reading folders", "Saving"};
        EXPECT_EQ(observer.m_events, phases);
        EXPECT_EQ(result.m_hashReport.m_hashedFiles, hash ? 2 : 0);
        EXPECT_EQ(ReadCounter(job.GetProgress().m_hashedBytes), hash ? 3 : 0);
    }
}

// Cancelled while hashing, the save ends as cancelled and nothing it made stays.
TEST_F(SaveHash, ACancelWhileHashingKeepsTheEarlierCatalog)
{
    CSaveJob job(target, out, 1, {true, 1});
    CRecordingObserver observer;
    observer.m_pCancelAt = "Hashing";
    observer.m_pJob = &job;
    const CSaveResult result = job.Run(&observer);
    EXPECT_EQ(result.m_status, CSaveResult::Status::cancelled);
    EXPECT_EQ(observer.m_events, (std::vector<std::string>{"Reading folders", "Hashing"}));
    ExpectEarlierCatalogAlone();
}

// What the process lacks while it hashes fails the save, as it does while it scans: no
// file is ever said to be unreadable for it.
TEST_F(SaveHash, AProcessLimitWhileHashingFailsTheSave)
{
    const struct {
        int error;
        CSaveResult::Status status;
    } cases[] = {{EMFILE, CSaveResult::Status::outOfResources}, {ENOMEM, CSaveResult::Status::outOfMemory}};
    for (const auto& c : cases) {
        for (int threads : {1, 2}) {
            g_folderTreeTestOptions.m_nOpenErrno = c.error;
            g_folderTreeTestOptions.m_nFailFileOpen = 2;
            const CSaveResult result = CSaveJob(target, out, 1, {true, threads}).Run(nullptr);
            EXPECT_EQ(result.m_status, c.status) << c.error << " on " << threads << " threads";
            EXPECT_FALSE(result.m_strMessage.empty());
            ExpectEarlierCatalogAlone();
        }
    }
}

// A file that cannot be read has no hash: the catalog is written, each such file is named on
// standard error with its reason after the scan's warnings, and the status is 2.
TEST_F(SaveHash, UnreadableFilesAreWarnedOfWithStatus2)
{
    WriteFileBytes(target + "/closed", "secret");
    ASSERT_EQ(::chmod((target + "/closed").c_str(), 0), 0);
    ::mkdir((target + "/shut").c_str(), 0);  // a folder that cannot be read, for the order of warnings
    bool ran = false;
    const CProgramRun run = RunBrindletUnprivileged({"/target", target, "/hash", "/saveto", dir / "new.qdx"}, ran);
    if (!ran)
        GTEST_SKIP() << "running as root and " << SETPRIV << " is missing: cannot drop privileges";
    EXPECT_EQ(run.m_nExit, 2) << run.m_strErr;
    EXPECT_EQ(run.m_strErr, "警告: 読み取れないフォルダを空のフォルダとして保存しました: " + target +
                                "/shut (アクセスが拒否されました)\n"
                                "警告: 読み取れなかったフォルダ 1 個、名前を変えたもの 0 個\n"
                                "警告: 読み取れないファイルのハッシュは記録していません: " +
                                target +
                                "/closed (アクセスが拒否されました)\n"
                                "警告: ハッシュのないファイル: 読み取れなかったもの 1 個、変わったもの 0 個\n");
    EXPECT_TRUE(Contains(run.m_strOut, "完了しました\n"));
    EXPECT_TRUE(FileExists(dir / "new.qdx"));

    // Without /hash the file is not read, so nothing is wrong with it.
    ::rmdir((target + "/shut").c_str());
    const CProgramRun plain = RunBrindletUnprivileged({"/target", target, "/saveto", dir / "plain.qdx"}, ran);
    EXPECT_EQ(plain.m_nExit, 0) << plain.m_strErr;
    EXPECT_EQ(plain.m_strErr, "");
}

// Stopped by a signal while it reads a file to hash, Brindlet leaves the earlier catalog as
// it was and no temporary, and ends as the signal says.
TEST_F(SaveHash, ASignalWhileHashingKeepsTheEarlierCatalog)
{
    // A large file without data: long to read, nothing on the disk.
    const std::string big = target + "/big";
    const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(16) << 30), 0);
    ::close(fd);
    CTempDir logs;
    for (int sig : {SIGINT, SIGTERM, SIGKILL}) {
        CRunningBrindlet brindlet({"/threads", "1", "/hash", "/target", target, "/saveto", out}, logs / "log");
        ASSERT_GT(brindlet.Pid(), 0);
        ASSERT_TRUE(brindlet.WaitForOpen(big));
        ::kill(brindlet.Pid(), sig);
        EXPECT_EQ(brindlet.Wait(), 128 + sig) << ReadFileBytes(logs / "log");
        ExpectEarlierCatalogAlone();
    }
}

TEST(HashProgress, TextsShowFilesBytesRateAndTimeLeft)
{
    const struct {
        int64_t files, filesToHash, bytes, bytesToHash, elapsedMs;
        const char *filesText, *bytesText, *rateText;
    } cases[] = {
        {0, 0, 0, 0, 0, "0 / 0", "0 B / 0 B", "毎秒 0 B"},
        {0, 10, 0, 5000, 300, "0 / 10", "0 B / 5.0 KB", "毎秒 0 B"},
        {3, 10, 1500000000, 4500000000, 2000, "3 / 10", "1.5 GB / 4.5 GB", "毎秒 750 MB、残り 0:04"},
        {1, 2, 999, 1998, 1000, "1 / 2", "999 B / 2.0 KB", "毎秒 999 B、残り 0:01"},
        {1, 2, 1000000000, 10000000000000, 1000, "1 / 2", "1.0 GB / 10.0 TB", "毎秒 1.0 GB、残り 2:46:39"},
    };
    for (const auto& c : cases) {
        CProgressCounters progress;
        SetCounter(progress.m_hashedFiles, c.files);
        SetCounter(progress.m_filesToHash, c.filesToHash);
        SetCounter(progress.m_hashedBytes, c.bytes);
        SetCounter(progress.m_bytesToHash, c.bytesToHash);
        const CHashProgressText text = FormatHashProgress(progress, c.elapsedMs);
        EXPECT_EQ(text.m_strFiles, c.filesText);
        EXPECT_EQ(text.m_strBytes, c.bytesText);
        EXPECT_EQ(text.m_strRate, c.rateText);
    }
}

TEST(HashCommandLine, SlashHashAsksForHashes)
{
    for (const std::vector<const char*>& args :
         {std::vector<const char*>{"Brindlet", "/target", "/t", "/hash", "/saveto", "o"},
          std::vector<const char*>{"Brindlet", "-hash", "/target", "/t", "/saveto", "o"}}) {
        CMyCommandLineInfo info;
        info.ParseCommandLine(int(args.size()), const_cast<char**>(args.data()));
        EXPECT_TRUE(info.m_bHash);
        EXPECT_EQ(info.m_strTarget, "/t");
        EXPECT_EQ(info.m_strSaveTo, "o");
    }
    CMyCommandLineInfo plain;
    const char* args[] = {"Brindlet", "/target", "/t", "/saveto", "o"};
    plain.ParseCommandLine(5, const_cast<char**>(args));
    EXPECT_FALSE(plain.m_bHash);
}

}  // namespace
