// A save that meets a failure of the process on any of its threads: the N-th allocation,
// folder opening or thread start fails, for every N that a save of a small tree reaches.
// Each such save either writes the catalog a clean save writes, its tree byte for byte and
// an intact extension block after it (whose times are the save's own), or fails
// with the reason and leaves the earlier catalog as it was; never a success with a broken
// or partial catalog, never folders recorded unreadable for what is the process's lack.

#include "CatalogParts.h"
#include "FileNodes.h"
#include "FolderTreeTestOptions.h"
#include "SaveJob.h"

#include "TempDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

// Every allocation of this program counts towards an allocation fault, on every thread.
void* operator new(size_t size)
{
    if (InjectedFault(g_folderTreeTestOptions.m_nFailAllocation))
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

// Small, but with what each part of a scan handles: folders to hand on to other workers at
// several levels, a chain deeper than the folders a scanner keeps open, files everywhere.
void MakeTree(const std::string& path)
{
    MakeDir(path);
    for (int i = 0; i < 6; ++i) {
        const std::string branch = path + "/b" + std::to_string(i);
        MakeDir(branch);
        MakeFile(branch + "/f", i);
        for (int j = 0; j < 3; ++j) {
            MakeDir(branch + "/c" + std::to_string(j));
            MakeFile(branch + "/c" + std::to_string(j) + "/g", j);
        }
    }
    std::string deep = path + "/deep";
    MakeDir(deep);
    for (int i = 0; i < 60; ++i) {
        deep += "/d";
        MakeDir(deep);
        if (i % 20 == 0) {
            MakeDir(deep + "/side");
            MakeFile(deep + "/side/s", i);
        }
    }
    MakeFile(path + "/last", 7);
}

struct CFaultCase {
    const char* what;
    std::atomic<int64_t>* counter;
    int openErrno;  // for folder openings
    CSaveResult::Status status;
    const char* message;
};

class SaveFault : public testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        MakeTree(target);
        // The folders' access times settle with the first listing; saves after it all agree.
        ASSERT_TRUE(CSaveJob(target, out, 1).Run(nullptr).Succeeded());
        const CSaveResult clean = CSaveJob(target, out, GetParam()).Run(nullptr);
        ASSERT_TRUE(clean.Succeeded()) << clean.m_strMessage;
        ASSERT_FALSE(clean.HasWarnings());
        m_clean = ReadFileBytes(out);
        ASSERT_TRUE(HasIntactFacts(m_clean));
        m_clean = TreePart(m_clean);
    }
    void TearDown() override
    {
        g_folderTreeTestOptions.m_nFailAllocation = 0;
        g_folderTreeTestOptions.m_nFailOpen = 0;
        g_folderTreeTestOptions.m_nFailThread = 0;
    }

    // Saves with the n-th call of the case's kind failing; false once a save ran without
    // reaching it.
    bool SaveFailingAt(const CFaultCase& c, int64_t n)
    {
        WriteFileBytes(out, EARLIER);
        g_folderTreeTestOptions.m_nOpenErrno = c.openErrno;
        CSaveJob job(target, out, GetParam());
        c.counter->store(n);
        const CSaveResult result = job.Run(nullptr);
        const bool reached = c.counter->exchange(0) <= 0;
        if (result.Succeeded()) {
            EXPECT_FALSE(result.HasWarnings()) << "reported " << result.m_report.m_unreadableFolders << " unreadable";
            const std::string saved = ReadFileBytes(out);
            EXPECT_TRUE(TreePart(saved) == m_clean) << "a success with another catalog";
            EXPECT_TRUE(HasIntactFacts(saved)) << "a success without its facts";
        } else {
            EXPECT_EQ(int(result.m_status), int(c.status)) << result.m_strMessage;
            EXPECT_NE(result.m_strMessage.find(c.message), std::string::npos) << result.m_strMessage;
            EXPECT_EQ(ReadFileBytes(out), EARLIER);
        }
        EXPECT_EQ(SortedEntries(dir.Path()), (std::vector<std::string>{"out.qdx", "t"}));
        return reached;
    }

    void SweepAll(const CFaultCase& c)
    {
        const testing::TestResult& result = *testing::UnitTest::GetInstance()->current_test_info()->result();
        const int failures = result.total_part_count();
        int64_t n = 1;
        while (SaveFailingAt(c, n)) {
            if (result.total_part_count() != failures)
                return;  // the first wrong save is enough to see
            ASSERT_LT(++n, 200000) << "no end to the calls";
        }
        EXPECT_GT(n, 1) << "the fault was never reached";
        RecordProperty("calls", int(n));
    }

    static inline const std::string EARLIER = "an earlier catalog, not to be lost";
    CTempDir dir;
    std::string target = dir / "t", out = dir / "out.qdx";
    std::string m_clean;
};

TEST_P(SaveFault, EveryFailingAllocationFailsTheSaveOrChangesNothing)
{
    SweepAll({"allocation", &g_folderTreeTestOptions.m_nFailAllocation, 0, CSaveResult::Status::outOfMemory,
              "メモリが足りません"});
}

TEST_P(SaveFault, EveryFolderOpeningWithoutADescriptorFailsTheSave)
{
    for (const CFaultCase& c : {
             CFaultCase{"EMFILE", &g_folderTreeTestOptions.m_nFailOpen, EMFILE, CSaveResult::Status::outOfResources,
                        "開いているファイルが多すぎます"},
             CFaultCase{"ENFILE", &g_folderTreeTestOptions.m_nFailOpen, ENFILE, CSaveResult::Status::outOfResources,
                        "開いているファイルが多すぎます"},
             CFaultCase{"ENOMEM", &g_folderTreeTestOptions.m_nFailOpen, ENOMEM, CSaveResult::Status::outOfMemory,
                        "メモリが足りません"},
         }) {
        SCOPED_TRACE(c.what);
        SweepAll(c);
    }
}

TEST_P(SaveFault, EveryThreadThatCannotStartFailsTheSaveOrChangesNothing)
{
    SweepAll({"thread", &g_folderTreeTestOptions.m_nFailThread, 0, CSaveResult::Status::outOfResources,
              "スレッドを開始できません"});
}

INSTANTIATE_TEST_SUITE_P(Threads, SaveFault, testing::Values(1, 2, 4));

}  // namespace
