// Brindlet under the process limits a user can set (ulimit -n, ulimit -u): a save either
// writes the whole catalog or fails with status 1, says why and leaves the earlier catalog
// as it was. It never aborts, and never records folders as unreadable for what is the
// process's own limit.

#include "RunProgram.h"

#include "CatalogParts.h"
#include "SyntheticTree.h"
#include "TempDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

const char* const PRLIMIT = "/usr/bin/prlimit";
const char* const SETPRIV = "/usr/bin/setpriv";

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class SaveLimit : public testing::Test {
protected:
    void SetUp() override
    {
        if (::access(PRLIMIT, X_OK) != 0)
            GTEST_SKIP() << PRLIMIT << " is missing: cannot set a limit for one run";
        ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
        // Wide and deep enough that a scan holds many folders open at once.
        CTreeShape shape;
        shape.m_entries = 600;
        shape.m_filesPerFolder = 3;
        shape.m_subFoldersPerFolder = 3;
        MakeSyntheticFolder(target, shape);
        std::string deep = target + "/deep";
        for (int i = 0; i < 70; ++i, deep += "/d")
            ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
        // Settles the folders' access times, then the catalog every later save must match.
        ASSERT_EQ(RunProgram(BRINDLET_PATH, {"/target", target, "/saveto", out}).m_nExit, 0);
        const CProgramRun clean = RunProgram(BRINDLET_PATH, {"/target", target, "/saveto", out});
        ASSERT_EQ(clean.m_nExit, 0) << clean.m_strErr;
        // The tree part: the block after it holds each save's own times.
        m_clean = ReadFileBytes(out);
        ASSERT_TRUE(HasIntactFacts(m_clean));
        m_clean = TreePart(m_clean);
    }

    // Brindlet with one limit lowered (prlimit's option), as the user it runs as (root:
    // nobody, since root is not bound by a limit of processes).
    CProgramRun RunLimited(const std::string& limit, const std::vector<std::string>& args, bool asNobody)
    {
        std::vector<std::string> all;
        std::string program = PRLIMIT;
        if (asNobody && ::geteuid() == 0) {
            program = SETPRIV;
            all = {"--reuid=65534", "--regid=65534", "--clear-groups", "--", PRLIMIT};
        }
        all.insert(all.end(), {limit, "--", BRINDLET_PATH});
        all.insert(all.end(), args.begin(), args.end());
        return RunProgram(program, all);
    }

    void ExpectWholeCatalogOrNothing(const CProgramRun& run)
    {
        if (run.m_nExit == 0) {
            const std::string saved = ReadFileBytes(out);
            EXPECT_TRUE(TreePart(saved) == m_clean) << "a success with another catalog";
            EXPECT_TRUE(HasIntactFacts(saved)) << "a success without its facts";
            EXPECT_EQ(run.m_strErr, "");
        } else {
            EXPECT_EQ(run.m_nExit, 1) << run.m_strErr;
            EXPECT_TRUE(ReadFileBytes(out) == EARLIER) << "the earlier catalog was replaced";
            EXPECT_NE(run.m_strErr, "");
            EXPECT_FALSE(Contains(run.m_strOut, "完了しました"));
        }
        EXPECT_EQ(SortedEntries(dir.Path()), (std::vector<std::string>{"out.qdx", "t"}));
    }

    static inline const std::string EARLIER = "an earlier catalog, not to be lost";
    CTempDir dir;
    std::string target = dir / "t", out = dir / "out.qdx";
    std::string m_clean;
};

// From too few descriptors to start at all up to enough for the whole scan.
TEST_F(SaveLimit, TooFewDescriptorsFailTheSaveInsteadOfLeavingFoldersOut)
{
    bool failedForDescriptors = false;
    for (const char* threads : {"1", "4"}) {
        for (int limit = 4; limit <= 64; limit += 3) {
            SCOPED_TRACE(std::string(threads) + " threads, " + std::to_string(limit) + " descriptors");
            WriteFileBytes(out, EARLIER);
            const CProgramRun run = RunLimited("--nofile=" + std::to_string(limit),
                                               {"/target", target, "/saveto", out, "/threads", threads}, false);
            if (run.m_nExit == 127 && Contains(run.m_strErr, "error while loading shared libraries"))
                continue;  // too few for the loader: Brindlet never ran (the descriptors the test inherits count)
            ExpectWholeCatalogOrNothing(run);
            if (HasFailure())
                return;  // the first wrong save is enough to see
            failedForDescriptors |= Contains(run.m_strErr, "開いているファイルが多すぎます");
        }
    }
    EXPECT_TRUE(failedForDescriptors) << "no limit was low enough to meet";
}

// No thread to be had: not even the save's own can start.
TEST_F(SaveLimit, NoThreadsEndTheSaveWithAMessage)
{
    if (::geteuid() == 0 && ::access(SETPRIV, X_OK) != 0)
        GTEST_SKIP() << "running as root and " << SETPRIV << " is missing: cannot drop privileges";
    ASSERT_EQ(::chmod(target.c_str(), 0755), 0);
    WriteFileBytes(out, EARLIER);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(out.c_str(), 65534, 65534), 0);
    }
    for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(threads);
        const CProgramRun run = RunLimited("--nproc=1", {"/target", target, "/saveto", out, "/threads", threads}, true);
        EXPECT_EQ(run.m_nExit, 1) << run.m_strErr;
        // Only the first line: a leak checker of a sanitizer build adds that it cannot run.
        EXPECT_EQ(run.m_strErr.substr(0, run.m_strErr.find('\n') + 1),
                  "スレッドを開始できません (システムの上限に達しています)\n");
        ExpectWholeCatalogOrNothing(run);
    }
}

}  // namespace
