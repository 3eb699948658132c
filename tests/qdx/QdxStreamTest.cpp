// The commands that read a catalog in one pass print what the tree-building commands print:
// same lines, same order, same bytes, same exit status and messages.
#include "QdxCommand.h"
#include "RunQdxInProcess.h"
#include "SyntheticTree.h"
#include "TestTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace testtree;

namespace {
std::string Shown(const std::vector<std::string>& args)
{
    std::string s;
    for (const std::string& a : args)
        s += "[" + a + "] ";
    return s;
}

// Every reading of one command line (the tree, the stream, the stream forced into its
// second pass); returns the streamed outcome.
Outcome ExpectSame(const std::vector<std::string>& args)
{
    SCOPED_TRACE(Shown(args));
    const Outcome tree = Qdx(args, QdxReading::tree);
    Outcome streamed = Qdx(args, QdxReading::streaming);
    EXPECT_EQ(streamed.status, tree.status);
    EXPECT_EQ(streamed.out, tree.out);
    EXPECT_EQ(streamed.err, tree.err);
    const Outcome twice = Qdx(args, QdxReading::secondPass);
    EXPECT_EQ(twice.status, tree.status) << "second pass";
    EXPECT_EQ(twice.out, tree.out) << "second pass";
    EXPECT_EQ(twice.err, tree.err) << "second pass";
    return streamed;
}

// Every command with a table of options, on one catalog.
void ExpectSameForEveryCommand(const std::string& catalog, const std::vector<std::string>& texts,
                               const std::vector<std::string>& paths = {})
{
    for (const std::string& path : paths) {
        ExpectSame({"find", catalog, "o", "--from", path});
        ExpectSame({"find", catalog, "*", "--type", "folders", "--from", path});
        ExpectSame({"files", catalog, path});
        ExpectSame({"folders", catalog, path});
        ExpectSame({"folders", catalog, "--counts", "with", path});
        ExpectSame({"folders", catalog, "--counts", "without", path});
    }
    ExpectSame({"info", catalog});
    ExpectSame({"info", catalog, "extra"});
    ExpectSame({"find", catalog});
    ExpectSame({"find", catalog, ""});
    ExpectSame({"find", catalog, "a", "b"});
    for (const std::string& text : texts) {
        ExpectSame({"find", catalog, text});
        for (const char* type : {"files", "folders", "both", "neither"})
            ExpectSame({"find", catalog, text, "--type", type});
        ExpectSame({"find", catalog, "--", text});
    }
    ExpectSame({"ls", catalog});
    ExpectSame({"files", catalog});
    ExpectSame({"files", catalog, "--encoding", "ansi"});
    ExpectSame({"files", catalog, "--encoding", "latin1"});
    ExpectSame({"files", catalog, "--counts", "with"});
    ExpectSame({"files", catalog, "\\", "x"});
    ExpectSame({"find", catalog, "o", "--from", "\\", "x"});
    for (const char* counts : {"off", "with", "without", "bogus"}) {
        ExpectSame({"folders", catalog, "--counts", counts});
        ExpectSame({"folders", catalog, "--counts", counts, "--encoding", "ansi"});
    }
    ExpectSame({"folders", catalog});
    ExpectSame({"folders", catalog, "--encoding", "latin1"});
    ExpectSame({"folders", catalog, "\\", "x"});
}

// Names a search walk must keep apart: Japanese letters, a byte that is not UTF-8, control
// characters, a folder whose name and files both match, empty folders, and a chain of
// folders deeper than any recursion should go, with files at several depths.
void StoreMixedTree(const std::string& path, std::u16string_view rootName = {})
{
    CTestTree t;
    CFolderInfo& root = t.Root();
    root.m_findData.names = root.Arena().Add(rootName, {});
    t.AddFile(root, u"top.txt", 10);
    CFolderInfo& docs = t.AddFolder(root, u"Docs");
    t.AddFile(docs, u"b.doc", 1000);
    CFolderInfo& old = t.AddFolder(docs, u"Old docs");
    t.AddFile(old, u"d.doc", 3000);
    t.AddFolder(old, u"empty");
    t.AddFile(docs, u"c.doc", 2000);
    CFolderInfo& music = t.AddFolder(root, u"音楽");
    t.AddFile(music, u"caf\xDCE9.mp3", 2500);
    t.AddFile(music, u"写真\u00E9.jpg", 999);
    t.AddFile(music, u"red\x1b[31m.txt", 1);
    CFolderInfo& odd = t.AddFolder(music, u"dir\x1b[2J\xDCFF");
    t.AddFile(odd, u"x.doc", 5);
    CFolderInfo* deep = &t.AddFolder(root, u"deep");
    for (int level = 0; level < 1000; ++level) {
        deep = &t.AddFolder(*deep, u"d" + std::u16string(1, char16_t(u'0' + level % 10)), false);
        if (level % 250 == 0)
            t.AddFile(*deep, u"at-depth.doc", uint64_t(level));
    }
    t.AddFile(root, u"last.doc", 7);
    // Names that differ in case only: a path takes the first in list order; a file named
    // as a folder is never taken for it.
    CFolderInfo& dup = t.AddFolder(root, u"Dup");
    t.AddFile(dup, u"one.doc", 1);
    t.AddFolder(dup, u"In");
    t.AddFile(t.AddFolder(root, u"dup"), u"two.doc", 2);
    t.AddFile(root, u"DUP", 3);
    t.Store(path);
}

const std::vector<std::string> MIXED_PATHS = {"\\",
                                              "",
                                              "\\Docs",
                                              "docs\\old docs",
                                              "\\Docs\\b.doc",
                                              "\\DOCS\\\\Old Docs\\\\",
                                              "\\Docs\\Old docs\\d.doc",
                                              "\\nope",
                                              "\\Docs\\b.doc\\x",
                                              "\\Docs\\nope\\x",
                                              "\\音楽\\caf\xE9.mp3",
                                              "\\音楽\\dir\x1b[2J\xFF",
                                              "\\deep\\d0\\d1\\d2",
                                              "\\deep\\d0\\d1\\x",
                                              "top.txt",
                                              "\\DUP",
                                              "\\dup\\two.doc",
                                              "\\dup\\in",
                                              "last.doc\\"};
const std::vector<std::string> MIXED_TEXTS = {"o",    "doc",  "*.doc", "d?",  "*",     "写",
                                              "\xE9", "\x1b", "音楽",  "zzz", "*o*c*", "D"};
}  // namespace

TEST(QdxStream, SameAsTheTreeOnAMixedCatalog)
{
    CTempDir dir;
    const std::string catalog = dir / "mixed.qdx";
    StoreMixedTree(catalog);
    ExpectSameForEveryCommand(catalog, MIXED_TEXTS, MIXED_PATHS);
    // The order of a folder's own hit, its files, then its subfolders, and the path that
    // goes back out of a deep chain.
    const Outcome o = ExpectSame({"find", catalog, "d"});
    EXPECT_TRUE(
        o.out.starts_with("\\last.doc\n\\Docs\\b.doc\n\\Docs\\c.doc\n\\Docs\\Old docs\\\n"
                          "\\Docs\\Old docs\\d.doc\n"))
        << o.out.substr(0, 200);
}

// The top folder's name starts every folder-list line, and is a line of its own.
TEST(QdxStream, SameAsTheTreeWithANamedTopFolder)
{
    CTempDir dir;
    const std::string catalog = dir / "named.qdx";
    StoreMixedTree(catalog, u"E:\\");
    ExpectSameForEveryCommand(catalog, {"o", "E", "*"}, MIXED_PATHS);
    EXPECT_TRUE(ExpectSame({"folders", catalog}).out.starts_with("E:\\\nE:\\\\Docs\n"));
}

TEST(QdxStream, SameAsTheTreeOnGeneratedCatalogs)
{
    CTempDir dir;
    const CTreeShape shapes[] = {{3000, 20, 6, 1}, {2000, 3, 2, 7}, {500, 0, 3, 3}, {800, 50, 1, 5}};
    int n = 0;
    for (const CTreeShape& shape : shapes) {
        const std::string catalog = dir / ("gen" + std::to_string(n++) + ".qdx");
        WriteSyntheticCatalog(catalog, shape);
        SCOPED_TRACE(catalog);
        ExpectSameForEveryCommand(catalog, {"file_0001", "*.dat", "0", "写", "f?l", "zzz"});
    }
}

TEST(QdxStream, SameEndOnMissingEmptyAndFolderPaths)
{
    CTempDir dir;
    WriteFileBytes(dir / "empty.qdx", "");
    for (const std::string& catalog : {dir / "empty.qdx", dir / "missing.qdx", dir.Path()}) {
        ExpectSame({"info", catalog});
        ExpectSame({"find", catalog, "x"});
        ExpectSame({"find", catalog, "x", "--type", "neither"});
        ExpectSame({"find", catalog, ""});
        ExpectSame({"files", catalog});
        ExpectSame({"folders", catalog, "--counts", "with"});
        ExpectSame({"files", catalog, "\\"});
        ExpectSame({"find", catalog, "x", "--from", ""});
    }
}

// At every cut the streamed commands end as the tree-building ones do: the same message
// and exit status (both print nothing before it).
TEST(QdxStream, EveryCutEndsTheSame)
{
    CTempDir dir;
    CExampleTree t;
    t.tree.AddFile(*t.music, u"caf\xDCE9.mp3", 2500);
    t.tree.AddFile(*t.music, u"写真\u00E9.jpg", 999);
    t.tree.AddFolder(*t.old, u"deeper");
    const std::string catalog = dir / "disk.qdx";
    t.tree.Store(catalog);
    const std::string bytes = ReadFileBytes(catalog);
    const std::string cut = dir / "cut.qdx";
    for (size_t size = 1; size < bytes.size(); ++size) {
        SCOPED_TRACE(size);
        WriteFileBytes(cut, bytes.substr(0, size));
        EXPECT_EQ(ExpectSame({"info", cut}).status, 2);
        EXPECT_EQ(ExpectSame({"find", cut, "o"}).status, 2);
        ExpectSame({"find", cut, "o", "--type", "files"});
        ExpectSame({"find", cut, "o", "--from", "\\Docs"});
        ExpectSame({"files", cut, "\\docs\\b.doc"});
        ExpectSame({"folders", cut, "\\Music", "--counts", "with"});
        ExpectSame({"files", cut, "\\nope"});
        ExpectSame({"find", cut, "o", "--type", "bogus"});
        ExpectSame({"find", cut});
        EXPECT_EQ(ExpectSame({"files", cut}).status, 2);
        ExpectSame({"files", cut, "--encoding", "latin1"});
        EXPECT_EQ(ExpectSame({"folders", cut, "--counts", "with"}).status, 2);
        ExpectSame({"folders", cut});
    }
    // The whole file, and trailing bytes after the root's record, as the tree reader.
    ExpectSame({"find", catalog, "o"});
    WriteFileBytes(cut, bytes + "trailing");
    ExpectSame({"info", cut});
    ExpectSame({"find", cut, "o"});
    ExpectSame({"files", cut});
}

// find's filters read the records as the tree walk does: the streamed hits are the tree's,
// with and without TEXT, with --from and --type, and a refused value ends both the same way.
TEST(QdxStream, FiltersGiveTheTreesHits)
{
    CTempDir dir;
    const std::string mixed = dir / "mixed.qdx";
    StoreMixedTree(mixed);
    const std::string generated = dir / "gen.qdx";
    WriteSyntheticCatalog(generated, {3000, 20, 6, 1});
    // Hidden, read-only and system entries, times on both sides of a date.
    CExampleTree t;
    t.tree.AddFile(*t.music, u".hidden.mp4", 5000, 133000000000000000ull).m_findData.dwFileAttributes =
        FILE_ATTRIBUTE_HIDDEN;
    t.tree.AddFile(*t.music, u"song.MP4", 7000, 134000000000000000ull).m_findData.dwFileAttributes =
        FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
    t.music->m_findData.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | 0x04;
    t.music->m_findData.ftLastWriteTime = FILETIME::FromValue(134000000000000000ull);
    const std::string attributes = dir / "attributes.qdx";
    t.tree.Store(attributes);
    const std::vector<std::vector<std::string>> filters = {
        {"--size", "+1k"},
        {"--size", "-1000"},
        {"--size", "+100", "--size", "-3kB"},
        {"--size", "2000"},
        {"--newer", "2023-01-01"},
        {"--older", "2023-01-01 12:00"},
        {"--attr", "hidden"},
        {"--attr", "-hidden,no-readonly"},
        {"--attr", "system", "--type", "folders"},
        {"--ext", "doc,MP4"},
        {"--ext", ".jpg", "--ext", "dat"},
        {"--ext", "doc", "--from", "\\Docs"},
        {"--newer", "2022-06-01", "--size", "+10k", "--type", "files"},
        {"--size", "+1k", "--type", "folders"},
        {"--size", "10X"},
        {"--newer", "2023-02-30"},
        {"--attr", "hidden,-hidden"},
        {"--ext", "*"},
        {"--size"},
    };
    for (const std::string& catalog : {mixed, generated, attributes, dir / "missing.qdx"}) {
        for (const std::vector<std::string>& filter : filters) {
            for (const std::vector<std::string>& text : {std::vector<std::string>{"o"}, {""}, {}, {"*"}}) {
                std::vector<std::string> args = {"find", catalog};
                args.insert(args.end(), text.begin(), text.end());
                args.insert(args.end(), filter.begin(), filter.end());
                ExpectSame(args);
            }
        }
        ExpectSame({"files", catalog, "--size", "+1k"});
    }
    // What the hits are, on the small catalog.
    EXPECT_EQ(ExpectSame({"find", attributes, "--ext", "mp4"}).out, "\\Music\\.hidden.mp4\n\\Music\\song.MP4\n");
    EXPECT_EQ(ExpectSame({"find", attributes, "--attr", "hidden"}).out,
              "\\Music\\\n\\Music\\.hidden.mp4\n\\Music\\song.MP4\n");
    EXPECT_EQ(ExpectSame({"find", attributes, "h", "--attr", "-readonly", "--size", "+2000"}).out,
              "\\Music\\.hidden.mp4\n");
    const Outcome none = ExpectSame({"find", attributes, "--size", "+1G"});
    EXPECT_EQ(none.status, 1);
    const Outcome bad = ExpectSame({"find", attributes, "x", "--size", "-5 apples"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(bad.err.starts_with("qdx: --size takes ")) << bad.err;
    EXPECT_NE(bad.err.find("-5 apples"), std::string::npos);
    const Outcome elsewhere = ExpectSame({"files", attributes, "--ext", "mp4"});
    EXPECT_EQ(elsewhere.status, 2);
    EXPECT_TRUE(
        elsewhere.err.starts_with("qdx: --size, --newer, --older, --attr and --ext belong to the find command"));
    // Without a filter an empty or missing TEXT is still refused.
    EXPECT_EQ(ExpectSame({"find", attributes, ""}).status, 2);
    EXPECT_EQ(ExpectSame({"find", attributes, "--ext", ","}).status, 2);
}
