// qdx over several catalogs: find in a set of files and in the library gives each file's own
// find, label in front; the library commands change the list as they say, and their
// mistakes are refused with a message and status 2.
#include "RunQdxInProcess.h"
#include "ScopedEnvironment.h"
#include "TestTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

using namespace testtree;

namespace {

// Two small catalogs that both hold "report" names, in different places.
void WriteCatalogs(const CTempDir& dir)
{
    CExampleTree a;
    a.tree.AddFile(*a.docs, u"report 2024.txt");
    a.tree.Store(dir / "A.qdx");
    CTestTree b;
    CFolderInfo& reports = b.AddFolder(b.Root(), u"reports");
    b.AddFile(reports, u"old report.pdf");
    b.AddFile(b.Root(), u"写真.jpg");
    b.Store(dir / "B.qdx");
}

// Each line of text with prefix in front.
std::string Prefixed(const std::string& prefix, const std::string& text)
{
    std::istringstream in(text);
    std::string line, out;
    while (std::getline(in, line))
        out += prefix + line + "\n";
    return out;
}

}  // namespace

TEST(QdxLibrary, FindInSeveralFilesIsEachFilesFindWithItsLabel)
{
    CTempDir dir;
    WriteCatalogs(dir);
    for (const char* text : {"report", "写真", "o", "nothing-like-this"}) {
        const Outcome a = Qdx({"find", dir / "A.qdx", text});
        const Outcome b = Qdx({"find", dir / "B.qdx", text});
        const Outcome both = Qdx({"find", dir / "A.qdx", text, dir / "B.qdx"});
        EXPECT_EQ(both.out, Prefixed("A\t", a.out) + Prefixed("B\t", b.out)) << text;
        EXPECT_EQ(both.status, a.out.empty() && b.out.empty() ? 1 : 0) << text;
    }
    // A missing file is reported after the hits of the others, with status 2.
    const Outcome missing = Qdx({"find", dir / "A.qdx", "report", dir / "gone.qdx"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, Prefixed("A\t", Qdx({"find", dir / "A.qdx", "report"}).out));
    EXPECT_NE(missing.err.find("gone"), std::string::npos);
}

TEST(QdxLibrary, LibraryCommandsAndFindOverTheLibrary)
{
    CTempDir dir;
    WriteCatalogs(dir);
    CScopedEnvironment home("XDG_DATA_HOME", dir / "data");
    EXPECT_EQ(Qdx({"library", "add", dir / "B.qdx", dir / "A.qdx"}).status, 0);
    EXPECT_EQ(Qdx({"library", "note", "A", "黒いディスク"}).status, 0);
    const Outcome list = Qdx({"library", "list"});
    ASSERT_EQ(list.status, 0);
    EXPECT_EQ(list.out.rfind("A\t" + dir / "A.qdx", 0), 0u) << list.out;
    EXPECT_NE(list.out.find("黒いディスク"), std::string::npos);
    EXPECT_NE(list.out.find("\nB\t" + dir / "B.qdx"), std::string::npos);

    const Outcome files = Qdx({"find", dir / "A.qdx", "report", dir / "B.qdx"});
    const Outcome library = Qdx({"find", "--library", "report"});
    EXPECT_EQ(library.status, 0);
    EXPECT_EQ(library.out, files.out);  // the library's order: by label
    EXPECT_EQ(Qdx({"find", "--library", "report", "--type", "folders"}).out, "B\t\\reports\\\n");

    EXPECT_EQ(Qdx({"library", "label", "B", "Backup"}).status, 0);
    EXPECT_EQ(Qdx({"library", "remove", "A"}).status, 0);
    EXPECT_EQ(Qdx({"find", "--library", "report"}).out, "Backup\t\\reports\\\nBackup\t\\reports\\old report.pdf\n");
    EXPECT_EQ(Qdx({"library", "reindex"}).status, 0);
}

// Each command that shows or searches the list first looks at the files as they are now:
// a catalog put into a watched folder is searched at once, a vanished one is marked or,
// when it came from a watched folder, leaves the list.
TEST(QdxLibrary, ListAndFindSeeTheFilesAsTheyAreNow)
{
    CTempDir dir;
    WriteCatalogs(dir);
    CScopedEnvironment home("XDG_DATA_HOME", dir / "data");
    const Outcome empty = Qdx({"find", "--library", "写真"});
    EXPECT_EQ(empty.status, 1);  // no hit, and the reason on stderr
    EXPECT_NE(empty.err.find("ライブラリにカタログがありません"), std::string::npos) << empty.err;
    std::filesystem::create_directory(dir / "shelf");
    // Something besides the catalog, so that the shelf emptied of it is not taken for an
    // unplugged disk (whose entries stay, missing).
    WriteFileBytes(dir / "shelf/notes.txt", "not a catalog");
    ASSERT_EQ(Qdx({"library", "watch", dir / "shelf"}).status, 0);
    ASSERT_EQ(Qdx({"library", "add", dir / "A.qdx"}).status, 0);

    std::filesystem::copy_file(dir / "B.qdx", dir / "shelf/B.qdx");
    const Outcome found = Qdx({"find", "--library", "写真"});
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.out, "B\t\\写真.jpg\n");
    EXPECT_NE(Qdx({"library", "list"}).out.find("\nB\t" + dir / "shelf/B.qdx"), std::string::npos);

    std::filesystem::remove(dir / "A.qdx");
    std::filesystem::remove(dir / "shelf/B.qdx");
    const Outcome list = Qdx({"library", "list"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out.rfind("A\t", 0), 0u) << list.out;
    EXPECT_NE(list.out.find("\tmissing\n"), std::string::npos) << list.out;
    EXPECT_EQ(list.out.find("B.qdx"), std::string::npos) << list.out;
}

TEST(QdxLibrary, MistakesAreRefusedWithAMessage)
{
    CTempDir dir;
    WriteCatalogs(dir);
    CScopedEnvironment home("XDG_DATA_HOME", dir / "data");
    const std::vector<std::vector<std::string>> cases = {
        {"library"},
        {"library", "frobnicate"},
        {"library", "remove", "no such label"},
        {"library", "add", dir / "missing.qdx"},
        {"library", "add", dir / "A.qdx", dir / "B.qdx", "--label", "X"},
        {"library", "note", "A"},
        {"library", "list", "--all"},
        {"find", "--library"},
        {"find", "--library", "a", "b"},
        {"find", "--library", "a", "--regex", "--romaji"},
        {"find", dir / "A.qdx", "a", dir / "B.qdx", "--size", "10X"},
        {"find", dir / "A.qdx", "a", "--long"},
        {"info", "--library", dir / "A.qdx"},
    };
    for (const auto& args : cases) {
        const Outcome o = Qdx(args);
        EXPECT_EQ(o.status, 2) << args.back();
        EXPECT_FALSE(o.err.empty()) << args.back();
    }
}
