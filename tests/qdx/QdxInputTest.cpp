// What qdx makes of its inputs: a catalog given as a pipe is the catalog it carries, for
// every command; what is no catalog (random bytes, a /proc text, a FIFO without a writer)
// is refused with exit 2, never listed as an empty catalog; a search whose regular
// expression gives up on a name ends with an error naming it; find's filter values that
// cannot be meant say what is wrong with them.

#include "PipeFeed.h"
#include "QdxCommand.h"
#include "RunQdxInProcess.h"
#include "TestTree.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

using namespace testtree;

namespace {
constexpr const char* BAD_FORMAT = "予期しないファイル形式です。\n";

struct CCatalog {
    CTempDir dir;
    std::string path = dir / "c.qdx";
    CCatalog()
    {
        CTestTree t;
        t.AddFile(t.Root(), u"a.txt", 10);
        CFolderInfo& docs = t.AddFolder(t.Root(), u"Docs");
        t.AddFile(docs, u"b.doc", 1000);
        t.AddFile(docs, u"xray.doc", 2000);
        t.AddFile(t.AddFolder(docs, u"Old"), u"x.txt", 3000);
        t.Store(path);
    }
};

// Both readings: the streamed commands and the ones over a loaded tree.
const QdxReading READINGS[] = {QdxReading::streaming, QdxReading::tree};
const char* Named(QdxReading reading) { return reading == QdxReading::tree ? "tree" : "streaming"; }
}  // namespace

TEST(QdxInput, APipeIsTheCatalogItCarries)
{
    CCatalog c;
    const std::string bytes = ReadFileBytes(c.path);
    const std::vector<std::vector<std::string>> commands = {
        {"info"},         {"find", "x"}, {"find", "x", "--from", "\\Docs\\xray.doc"},
        {"ls", "\\Docs"}, {"files"},     {"folders", "--counts", "with"},
    };
    for (const QdxReading reading : READINGS) {
        for (const std::vector<std::string>& command : commands) {
            SCOPED_TRACE(std::string(Named(reading)) + ": " + command[0] + " " + command[1 % command.size()]);
            std::vector<std::string> onFile = command;
            onFile.insert(onFile.begin() + 1, c.path);
            const Outcome file = Qdx(onFile, reading);
            ASSERT_EQ(file.status, 0) << file.err;
            CPipeFeed pipe(bytes);
            std::vector<std::string> onPipe = command;
            onPipe.insert(onPipe.begin() + 1, pipe.Path());
            const Outcome streamed = Qdx(onPipe, reading);
            EXPECT_EQ(streamed.status, 0);
            EXPECT_EQ(streamed.out, file.out);
            EXPECT_EQ(streamed.err, file.err);
        }
    }
    // diff reads either side from a pipe: the same catalog, no difference.
    for (const bool newSide : {true, false}) {
        CPipeFeed pipe(bytes);
        const Outcome same = newSide ? Qdx({"diff", c.path, pipe.Path()}) : Qdx({"diff", pipe.Path(), c.path});
        EXPECT_EQ(same.status, 0) << same.err;
        EXPECT_EQ(same.out, "");
    }
}

TEST(QdxInput, WhatIsNoCatalogIsRefused)
{
    CCatalog c;
    const std::string fifo = c.dir / "fifo.qdx";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const QdxReading reading : READINGS) {
        for (const std::string& path : {std::string("/dev/urandom"), std::string("/proc/self/status"), fifo}) {
            for (const std::vector<std::string>& command :
                 std::vector<std::vector<std::string>>{{"info", path}, {"find", path, "x"}, {"files", path}}) {
                SCOPED_TRACE(std::string(Named(reading)) + ": " + command[0] + " " + path);
                const Outcome o = Qdx(command, reading);
                EXPECT_EQ(o.status, 2);
                EXPECT_EQ(o.out, "");
                EXPECT_EQ(o.err, std::string(BAD_FORMAT) + path + ": カタログではありません\n");
            }
        }
        SCOPED_TRACE(Named(reading));
        const Outcome diff = Qdx({"diff", c.path, "/proc/self/status"}, reading);
        EXPECT_EQ(diff.status, 2);
        EXPECT_EQ(diff.out, "");
        // An empty regular file is still an empty catalog.
        WriteFileBytes(c.dir / "empty.qdx", "");
        EXPECT_EQ(Qdx({"info", c.dir / "empty.qdx"}, reading).status, 0);
    }
}

TEST(QdxInput, ARegexOverItsLimitsEndsTheSearchNamingTheName)
{
    CTempDir dir;
    const std::string name = std::string(40, 'a') + "X_ab.txt";
    CTestTree t;
    t.AddFile(t.Root(), u"ab.txt");
    t.AddFile(t.Root(), std::u16string(40, u'a') + u"X_ab.txt");
    t.Store(dir / "hard.qdx");
    for (const QdxReading reading : READINGS) {
        SCOPED_TRACE(Named(reading));
        const Outcome o = Qdx({"find", dir / "hard.qdx", "(a+)+b", "--regex"}, reading);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.err, "正規表現が複雑すぎます: " + name + "\n");
        EXPECT_EQ(o.out, "");
        // An expression that does not backtrack so finds both.
        const Outcome fine = Qdx({"find", dir / "hard.qdx", "a+b", "--regex"}, reading);
        EXPECT_EQ(fine.status, 0) << fine.err;
        EXPECT_EQ(fine.out, "\\ab.txt\n\\" + name + "\n");
    }
}

TEST(QdxInput, FilterValuesSayWhatIsWrongWithThem)
{
    CCatalog c;
    struct Case {
        std::vector<std::string> options;
        int status;
        std::string err;  // its start
    } cases[] = {
        {{"--ext", ""}, 2, "qdx: --ext \"\" names no extension: give one or more, such as --ext mp4,mkv\n"},
        {{"--ext", ","}, 2, "qdx: --ext \",\" names no extension: give one or more, such as --ext mp4,mkv\n"},
        {{"--newer", "1600-12-31"},
         2,
         "qdx: --newer takes a date YYYY-MM-DD [HH:MM[:SS]] that exists, from 1601-01-01"},
        // The earliest day a catalog's times hold: every entry was written at or after it.
        {{"--newer", "1601-01-01"}, 0, ""},
        {{"--older", "1601-01-01"}, 1, ""},
    };
    for (const QdxReading reading : READINGS) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(Named(reading)) + ": " + k.options[0] + " " + k.options[1]);
            std::vector<std::string> args = {"find", c.path};
            args.insert(args.end(), k.options.begin(), k.options.end());
            const Outcome o = Qdx(args, reading);
            EXPECT_EQ(o.status, k.status);
            EXPECT_TRUE(o.err.starts_with(k.err)) << o.err;
            if (k.status == 0) {
                EXPECT_EQ(
                    o.out,
                    "\\\n\\a.txt\n\\Docs\\\n\\Docs\\b.doc\n\\Docs\\xray.doc\n\\Docs\\Old\\\n\\Docs\\Old\\x.txt\n");
            }
        }
    }
}
