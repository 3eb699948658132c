/*
 * Drives JumpToPath with typed paths and looks at what the views receive. A successful jump sends
 * one update to each registered view, whose fake keeps the target, while a failed one leaves the
 * log empty. The fixture builds a small tree, hands it to the document and keeps pointers to the
 * folders the tests expect to reach.
 */
#include "FakeHost.h"
#include "FolderInfo.h"
#include "PathNavigation.h"
#include "QuorrinDoc.h"
#include "TestTree.h"

#include <gtest/gtest.h>

using namespace testtree;

namespace {
struct Fixture {
    CFakeHost host;
    CQuorrinDoc doc{host};
    std::vector<std::string> log;
    // Both views hold a reference to log, which is why it is declared before them.
    CFakeView tree{"tree", log}, list{"list", log};
    CFolderInfo* docs = nullptr;
    CFolderInfo* y2024 = nullptr;
    CFolderInfo* sameNameFolder = nullptr;
    Fixture()
    {
        CTestTree t;
        CFolderInfo& d = t.AddFolder(t.Root(), u"Docs");
        CFolderInfo& y = t.AddFolder(d, u"2024");
        t.AddFile(y, u"report.txt");
        // Differs from the file before it in case only, so a lookup that ignores case matches
        // both.
        t.AddFile(y, u"Report.TXT");  // the first match wins
        t.AddFile(d, u"same");
        CFolderInfo& same = t.AddFolder(d, u"same");
        t.AddFolder(t.Root(), u"C:");
        t.AddFolder(t.Root(), u"Ａｂｃ");
        // These pointers are still used after Take() hands the tree to the document; the tests
        // compare them with the folders a jump reports.
        docs = &d;
        y2024 = &y;
        sameNameFolder = &same;
        doc.m_pRootFolder = t.Take();
        doc.AddView(&tree);
        doc.AddView(&list);
    }
};
}  // namespace

TEST(JumpToPath, FolderPathsInEveryForm)
{
    Fixture f;
    for (std::u16string path : {u"\\Docs\\2024", u"Docs\\2024", u"\\\\Docs\\\\2024", u"\\Docs\\2024\\", u"\\docs\\2024",
                                u"DOCS\\\\2024\\\\\\"}) {
        f.log.clear();
        ASSERT_TRUE(f.doc.JumpToPath(path)) << std::string(path.begin(), path.end());
        // The views are told in the order they were added.
        EXPECT_EQ(f.log, (std::vector<std::string>{"tree hint 2 jump", "list hint 2 jump"}));
        EXPECT_EQ(f.tree.m_lastTarget.m_pFolder, f.y2024);
        EXPECT_EQ(f.tree.m_lastTarget.m_pItem, nullptr);
        // The target carries the path as typed, with its doubled or trailing backslashes and its
        // case.
        EXPECT_EQ(f.tree.m_lastTarget.m_strPath, path);
    }
}

TEST(JumpToPath, FilePaths)
{
    Fixture f;
    ASSERT_TRUE(f.doc.JumpToPath(u"\\Docs\\2024\\report.txt"));
    EXPECT_EQ(f.list.m_lastTarget.m_pFolder, f.y2024);
    EXPECT_EQ(f.list.m_lastTarget.m_pItem, &f.y2024->m_files[0]);
    // A trailing backslash after a file name is ignored, but a further name after it fails,
    // because a file has no children.
    ASSERT_TRUE(f.doc.JumpToPath(u"\\Docs\\2024\\REPORT.txt\\"));
    EXPECT_EQ(f.list.m_lastTarget.m_pItem, &f.y2024->m_files[0]);
    f.log.clear();
    EXPECT_FALSE(f.doc.JumpToPath(u"\\Docs\\2024\\report.txt\\more"));
    EXPECT_TRUE(f.log.empty());
}

TEST(JumpToPath, FoldersBeforeFiles)
{
    Fixture f;
    ASSERT_TRUE(f.doc.JumpToPath(u"\\Docs\\same"));
    EXPECT_EQ(f.tree.m_lastTarget.m_pFolder, f.sameNameFolder);
    EXPECT_EQ(f.tree.m_lastTarget.m_pItem, nullptr);
}

TEST(JumpToPath, WhatFails)
{
    Fixture f;
    EXPECT_FALSE(f.doc.JumpToPath(u"/Docs/2024"));
    EXPECT_FALSE(f.doc.JumpToPath(u"\\Docs\\2025"));
    EXPECT_FALSE(f.doc.JumpToPath(u"D:\\Docs"));
    EXPECT_FALSE(f.doc.JumpToPath(u"\\Docs \\2024"));  // spaces belong to names
    EXPECT_TRUE(f.doc.JumpToPath(u"C:"));              // a child named C: is found
    EXPECT_TRUE(f.doc.JumpToPath(u"\\ａＢＣ"));        // full-width letters fold too
    // The two jumps that succeed reach two views each; the four that fail add nothing.
    EXPECT_TRUE(f.log.size() == 4u);
    EXPECT_TRUE(f.host.Events().empty());  // no beep while a tree is loaded
}

TEST(JumpToPath, BackslashesOnlySelectTheTopFolder)
{
    Fixture f;
    ASSERT_TRUE(f.doc.JumpToPath(u"\\\\\\"));
    EXPECT_EQ(f.tree.m_lastTarget.m_pFolder, f.doc.m_pRootFolder.get());
    EXPECT_EQ(f.tree.m_lastTarget.m_pItem, nullptr);
}

TEST(JumpToPath, NoTreeBeeps)
{
    CFakeHost host;
    CQuorrinDoc doc(host);
    // Without a tree there is nothing to search, and the host is asked to beep. With a tree
    // loaded, a path that is not found stays silent.
    EXPECT_FALSE(doc.JumpToPath(u"\\Docs"));
    EXPECT_EQ(host.Events(), (std::vector<std::string>{"beep"}));
}
