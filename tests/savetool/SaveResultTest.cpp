// Brindlet's /saveto replaces only a regular file: a device, a FIFO or a link to one is
// refused before the scan, with its reason, and stays what it was.

#include "FileNodes.h"
#include "RunProgram.h"
#include "SaveJob.h"

#include "TempDir.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class CRecordingObserver : public ISaveJobObserver {
public:
    void OnStateText(const char* text) override { m_events.push_back(text); }
    void OnProgressStopped() override {}
    std::vector<std::string> m_events;
};

class SaveResult : public testing::Test {
protected:
    void SetUp() override
    {
        ::mkdir(target.c_str(), 0755);
        WriteFileBytes(target + "/a.txt", "a");
    }
    // Each of results is refused by the program and by the job, before the job's scan.
    void ExpectRefused(const std::vector<std::string>& results)
    {
        for (const std::string& result : results) {
            SCOPED_TRACE(result);
            const std::string message = "Failed to open file:" + result + " (通常のファイルではありません)";
            const CProgramRun run = RunProgram(BRINDLET_PATH, {"/target", target, "/saveto", result});
            EXPECT_EQ(run.m_nExit, 1);
            EXPECT_EQ(run.m_strErr, message + "\n");
            CSaveJob job(target, result);
            CRecordingObserver observer;
            const CSaveResult saved = job.Run(&observer);
            EXPECT_EQ(saved.m_status, CSaveResult::Status::cannotCreate);
            EXPECT_EQ(saved.m_strMessage, message);
            EXPECT_TRUE(observer.m_events.empty()) << "the scan started";
        }
    }
    CTempDir dir;
    std::string target = dir / "target";
};

}  // namespace

TEST_F(SaveResult, FifosAndLinksToThemAreRefusedAndStay)
{
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
    ASSERT_EQ(::symlink("fifo", (dir / "link-to-fifo").c_str()), 0);
    ExpectRefused({dir / "fifo", dir / "link-to-fifo"});
    EXPECT_EQ(NodeOf(dir / "fifo").first, S_IFIFO);
    EXPECT_EQ(NodeOf(dir / "link-to-fifo").first, S_IFLNK);
    EXPECT_EQ(SortedEntries(dir.Path()), (std::vector<std::string>{"fifo", "link-to-fifo", "target"}));
}

// As root the rename would succeed: /dev/null, a device node of the test's own and a link
// to it stay the devices they were.
TEST_F(SaveResult, DevicesAreRefusedAndStayDevices)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a device node needs root";
    const dev_t nullDevice = makedev(1, 3);
    ASSERT_EQ(::mknod((dir / "null").c_str(), S_IFCHR | 0666, nullDevice), 0);
    ASSERT_EQ(::symlink("null", (dir / "link-to-device").c_str()), 0);
    ExpectRefused({"/dev/null", dir / "null", dir / "link-to-device"});
    EXPECT_EQ(NodeOf("/dev/null"), std::make_pair(mode_t(S_IFCHR), nullDevice));
    EXPECT_EQ(NodeOf(dir / "null"), std::make_pair(mode_t(S_IFCHR), nullDevice));
    EXPECT_EQ(NodeOf(dir / "link-to-device").first, S_IFLNK);
    EXPECT_EQ(SortedEntries(dir.Path()), (std::vector<std::string>{"link-to-device", "null", "target"}));
}
