// qdx du: the folder totals under a path, read as a stream and from the built tree alike,
// with the loaded tree's totals; depth, top, sort and readable sizes; a path that is not
// there; names escaped on a terminal and exact into a pipe.

#include "RunQdxInProcess.h"
#include "TestTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using namespace testtree;

namespace {
constexpr QdxReading READINGS[] = {QdxReading::streaming, QdxReading::tree};

// \ (1,000,019 B in 6 files: a.txt 10 B and the folders' own); Big (big.iso 1,000,000 B);
// Small (x 5 B, Deep\y 3 B); Empty; Zero (z 0 B); a folder whose name would steer a
// terminal (w 1 B).
struct CDuCatalog {
    CDuCatalog()
    {
        CTestTree t;
        CFolderInfo& root = t.Root();
        t.AddFile(root, u"a.txt", 10);
        CFolderInfo& big = t.AddFolder(root, u"Big");
        t.AddFile(big, u"big.iso", 1000000);
        CFolderInfo& small = t.AddFolder(root, u"Small");
        t.AddFile(small, u"x", 5);
        t.AddFile(t.AddFolder(small, u"Deep"), u"y", 3);
        t.AddFolder(root, u"Empty");
        t.AddFile(t.AddFolder(root, u"Zero"), u"z", 0);
        t.AddFile(t.AddFolder(root, u"red\x1b[31m"), u"w", 1);
        path = dir / "du.qdx";
        t.Store(path);
        WriteFileBytes(dir / "empty.qdx", "");
    }
    CTempDir dir;
    std::string path;
};

TEST(QdxDu, TotalsDepthTopSortAndUnitsByEitherReading)
{
    const CDuCatalog c;
    const std::string red = "\\red\x1b[31m\\";
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{},
         "1000019\t6\t\\\n1000000\t1\t\\Big\\\n8\t2\t\\Small\\\n1\t1\t" + red + "\n0\t0\t\\Empty\\\n0\t1\t\\Zero\\\n"},
        {{"--depth", "0"}, "1000019\t6\t\\\n"},
        {{"--depth", "2", "--top", "4"},
         "1000019\t6\t\\\n1000000\t1\t\\Big\\\n8\t2\t\\Small\\\n3\t1\t\\Small\\Deep\\\n"},
        {{"--depth", "2", "--sort", "name"},
         "1000019\t6\t\\\n1000000\t1\t\\Big\\\n0\t0\t\\Empty\\\n1\t1\t" + red +
             "\n8\t2\t\\Small\\\n3\t1\t\\Small\\Deep\\\n0\t1\t\\Zero\\\n"},
        {{"--sort", "count", "--top", "3"}, "1000019\t6\t\\\n8\t2\t\\Small\\\n1000000\t1\t\\Big\\\n"},
        {{"-h", "--top", "2"}, "976 KB\t6\t\\\n976 KB\t1\t\\Big\\\n"},
        {{"\\SMALL", "--depth", "5"}, "8\t2\t\\Small\\\n3\t1\t\\Small\\Deep\\\n"},
        {{"\\Small\\x"}, "8\t2\t\\Small\\\n3\t1\t\\Small\\Deep\\\n"},  // a file stands for its folder
        {{"\\Empty"}, "0\t0\t\\Empty\\\n"},
        {{"--depth", "999999999", "--top", "999999999", "--sort", "size"},
         "1000019\t6\t\\\n1000000\t1\t\\Big\\\n8\t2\t\\Small\\\n3\t1\t\\Small\\Deep\\\n1\t1\t" + red +
             "\n0\t0\t\\Empty\\\n0\t1\t\\Zero\\\n"},
    };
    for (QdxReading reading : READINGS) {
        for (const auto& k : cases) {
            std::vector<std::string> args{"du", c.path};
            args.insert(args.end(), k.args.begin(), k.args.end());
            SCOPED_TRACE(::testing::PrintToString(args) + (reading == QdxReading::tree ? " tree" : " stream"));
            const Outcome o = Qdx(args, reading);
            EXPECT_EQ(o.status, 0);
            EXPECT_EQ(o.out, k.out);
            EXPECT_EQ(o.err, "");
        }
    }
}

TEST(QdxDu, MistakesAndMissingPathsAreReportedAsElsewhere)
{
    const CDuCatalog c;
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"du", c.path, "\\Nothing"}, "指定のフォルダ/ファイルは存在しません\n"},
        {{"du", c.path, "\\Small\\Deep\\nothing"}, "指定のフォルダ/ファイルは存在しません\n"},
        {{"du", c.dir / "empty.qdx", "\\Docs"}, "指定のフォルダ/ファイルは存在しません\n"},
        {{"du", c.path, "--depth", "x"}, "qdx: --depth takes a number of levels from 0\n"},
        {{"du", c.path, "--top", "0"}, "qdx: --top takes a number of lines from 1\n"},
        {{"du", c.path, "--top", "+3"}, "qdx: --top takes a number of lines from 1\n"},
        {{"du", c.path, "--depth", "1234567890"}, "qdx: --depth takes a number of levels from 0\n"},
        {{"du", c.path, "--sort", "date"}, "qdx: --sort takes size, name or count\n"},
        {{"ls", c.path, "--top", "3"}, "qdx: --depth, --top, --sort and -h belong to the du command\n"},
        {{"du", c.path, "-i"}, "qdx: -i, --width, --kana, --romaji and --regex belong to the find command\n"},
    };
    for (QdxReading reading : READINGS) {
        for (const auto& k : cases) {
            SCOPED_TRACE(::testing::PrintToString(k.args));
            const Outcome o = Qdx(k.args, reading);
            EXPECT_EQ(o.status, 2);
            EXPECT_EQ(o.out, "");
            EXPECT_TRUE(o.err.starts_with(k.err)) << o.err;
        }
    }
    // An empty catalog has no folder: no line, no error.
    const Outcome empty = Qdx({"du", c.dir / "empty.qdx"});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, "");
}

// On a terminal: grouped digits, the share and a bar, the name escaped; into a pipe the
// exact bytes (above).
TEST(QdxDu, ATerminalGetsColumnsABarAndEscapedNames)
{
    const CDuCatalog c;
    const Outcome o = QdxOnATerminal({"du", c.path});
    if (o.status == -1)
        GTEST_SKIP() << o.err;
    EXPECT_EQ(o.status, 0);
    std::istringstream lines(o.out);
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);)
        got.push_back(line);
    ASSERT_EQ(got.size(), 6u) << o.out;
    EXPECT_NE(got[0].find("1,000,019"), std::string::npos) << got[0];
    EXPECT_NE(got[0].find("100.0% ████████████████  \\"), std::string::npos) << got[0];
    EXPECT_NE(got[1].find("1,000,000"), std::string::npos);
    EXPECT_NE(got[1].find("100.0% ███████████████▉  \\Big\\"), std::string::npos) << got[1];
    EXPECT_TRUE(got[3].ends_with("\\red\\033[31m\\")) << got[3];
    EXPECT_EQ(o.out.find('\x1b'), std::string::npos);
    EXPECT_NE(got[4].find("  0.0% " + std::string(16, ' ') + "  \\Empty\\"), std::string::npos) << got[4];
}
}  // namespace
