// qdx's library commands against what users' machines do to the library: another program
// holding its write lock, a FIFO named *.qdx in a watched folder, a library this user may
// not write, an index that cannot be updated after an add. Reading never waits nor fails
// for any of them; the reason is a warning on standard error.
#include "InChild.h"
#include "RunQdxInProcess.h"
#include "ScopedEnvironment.h"
#include "TestTree.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

using namespace testtree;

namespace {

// A.qdx added by hand, holding "report 2024.txt"; B.qdx in the watched folder "shelf".
void MakeLibrary(const CTempDir& dir)
{
    CExampleTree a;
    a.tree.AddFile(*a.docs, u"report 2024.txt");
    a.tree.Store(dir / "A.qdx");
    std::filesystem::create_directory(dir / "shelf");
    CTestTree b;
    b.AddFile(b.Root(), u"old report.pdf");
    b.Store(dir / "shelf/B.qdx");
    ASSERT_EQ(Qdx({"library", "add", dir / "A.qdx"}).status, 0);
    ASSERT_EQ(Qdx({"library", "watch", dir / "shelf"}).status, 0);
}

std::string Database(const CTempDir& dir) { return dir / "data/quorrin/library.sqlite"; }

// The outcomes of several commands, one after the other, as one text to compare.
std::string RunAll(const std::vector<std::vector<std::string>>& commands)
{
    std::string text;
    for (const auto& args : commands) {
        const Outcome o = Qdx(args);
        text += args[0] + " " + args[1] + ": " + std::to_string(o.status) + "\n" + o.out + o.err;
    }
    return text;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(QdxLibraryFault, ListAndFindDoNotWaitForAnotherProgramsChange)
{
    CTempDir dir;
    CScopedEnvironment home("XDG_DATA_HOME", dir / "data");
    MakeLibrary(dir);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(Database(dir).c_str(), &other), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE catalog SET note = 'not committed'", nullptr, nullptr, nullptr),
        SQLITE_OK);
    const Outcome list = Qdx({"library", "list"});
    const Outcome find = Qdx({"find", "--library", "report"});
    sqlite3_close(other);
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out.rfind("A\t" + dir / "A.qdx", 0), 0u) << list.out;
    EXPECT_TRUE(Has(list.out, "\nB\t")) << list.out;
    EXPECT_FALSE(Has(list.out, "not committed"));
    EXPECT_TRUE(Has(list.err, "ほかのプログラムがライブラリを書き換えているため")) << list.err;
    EXPECT_EQ(find.status, 0) << find.err;
    EXPECT_EQ(find.out, "A\t\\Docs\\report 2024.txt\nB\t\\old report.pdf\n");
}

TEST(QdxLibraryFault, AFifoNamedQdxNeitherHangsNorJoins)
{
    CTempDir dir;
    CScopedEnvironment home("XDG_DATA_HOME", dir / "data");
    MakeLibrary(dir);
    const std::string fifo = dir / "shelf/pipe.qdx";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const auto text = inchild::Run([&] {
        return RunAll({{"library", "list"}, {"find", "--library", "report"}, {"library", "add", fifo}});
    });
    ASSERT_TRUE(text) << "a command did not end";
    const std::string named = "qdx: 警告: " + fifo + " を使えません: 通常のファイルではありません\n";
    const std::string listed = "A\t" + dir / "A.qdx" + "\t\t";
    EXPECT_TRUE(Has(*text, "library list: 0\n" + listed)) << *text;
    EXPECT_TRUE(Has(*text, "\nB\t" + dir / "shelf/B.qdx" + "\t\t")) << *text;
    EXPECT_TRUE(Has(*text, named + "find --library: 0\nA\t\\Docs\\report 2024.txt\nB\t\\old report.pdf\n" + named))
        << *text;
    EXPECT_TRUE(Has(*text, "library add: 2\nqdx: " + fifo + " を使えません: 通常のファイルではありません\n")) << *text;
    EXPECT_FALSE(Has(*text, "pipe\t"));
}

TEST(QdxLibraryFault, ALibraryThisUserMayNotWriteIsListedAndSearched)
{
    CTempDir dir;
    ::chmod(dir.Path().c_str(), 0755);  // nobody may pass through
    CScopedEnvironment home("XDG_DATA_HOME", dir / "data");
    MakeLibrary(dir);
    ::chmod(Database(dir).c_str(), 0444);
    ::chmod((dir / "data/quorrin").c_str(), 0555);
    const auto text = inchild::RunAsOtherUser([&] {
        return RunAll({{"library", "list"}, {"find", "--library", "report"}, {"library", "note", "A", "x"}});
    });
    ::chmod((dir / "data/quorrin").c_str(), 0755);
    ASSERT_TRUE(text);
    const std::string skipped = "qdx: 警告: ライブラリに書き込めないため、一覧をファイルと照らし合わせませんでした";
    EXPECT_TRUE(Has(*text, "library list: 0\nA\t")) << *text;
    EXPECT_TRUE(Has(*text, "find --library: 0\nA\t\\Docs\\report 2024.txt\nB\t\\old report.pdf\n" + skipped)) << *text;
    EXPECT_TRUE(Has(*text, "library note: 2\nqdx: ライブラリのデータベースに書き込めません")) << *text;
    EXPECT_FALSE(Has(*text, "readonly database")) << *text;
}

// The index is updated after an add; when it cannot be (here its folder is a file), the
// message says the catalog was added all the same, and why the index was not updated.
TEST(QdxLibraryFault, AddSaysTheCatalogWasAddedWhenTheIndexCannotBeUpdated)
{
    CTempDir dir;
    CScopedEnvironment home("XDG_DATA_HOME", dir / "data");
    MakeLibrary(dir);
    std::filesystem::remove_all(dir / "data/quorrin/index");
    WriteFileBytes(dir / "data/quorrin/index", "not a folder");
    CTestTree c;
    c.AddFile(c.Root(), u"c.txt");
    c.Store(dir / "C.qdx");
    const Outcome add = Qdx({"library", "add", dir / "C.qdx"});
    EXPECT_EQ(add.status, 2);
    EXPECT_EQ(add.err.rfind("qdx: カタログはライブラリに追加しましたが、索引を更新できませんでした: ", 0), 0u)
        << add.err;
    EXPECT_TRUE(Has(Qdx({"library", "list"}).out, "\nC\t" + dir / "C.qdx"));
}
