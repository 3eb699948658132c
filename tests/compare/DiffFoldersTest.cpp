// The changed folders of a difference list as a tree: where each difference goes, which
// folders exist, and the counts of each subtree.
#include "DiffFolders.h"

#include <gtest/gtest.h>

namespace {
CDiffEntry Entry(DiffKind kind, std::u16string path)
{
    CDiffEntry e;
    e.kind = kind;
    e.folder = path.back() == u'\\';
    e.path = std::move(path);
    return e;
}

TEST(DiffFolders, EachDifferenceInItsFolderCountsUpTheTree)
{
    const std::vector<CDiffEntry> entries = {
        Entry(DiffKind::changed, u"\\"),          // the top folder's total
        Entry(DiffKind::removed, u"\\A\\"),       // a removed folder lies in its parent ...
        Entry(DiffKind::removed, u"\\A\\x"),      // ... and is a node for what was in it
        Entry(DiffKind::added, u"\\B\\C\\D\\y"),  // folders on the way are made
        Entry(DiffKind::moved, u"\\B\\C\\z"),    Entry(DiffKind::changed, u"\\B\\w"), Entry(DiffKind::added, u"\\b"),
    };
    const auto root = BuildDiffFolders(entries);
    EXPECT_EQ(root->path, u"\\");
    EXPECT_EQ(root->entries, (std::vector<size_t>{0, 1, 6}));
    EXPECT_EQ((std::array<int64_t, 4>{root->added, root->removed, root->changed, root->moved}),
              (std::array<int64_t, 4>{2, 2, 2, 1}));
    ASSERT_EQ(root->children.size(), 2u);
    const CDiffFolder& a = *root->children[0];
    const CDiffFolder& b = *root->children[1];
    EXPECT_EQ(a.path, u"\\A\\");
    EXPECT_EQ(a.entries, std::vector<size_t>{2});
    EXPECT_EQ(b.path, u"\\B\\");
    EXPECT_EQ(b.row, 1);
    EXPECT_EQ(b.entries, std::vector<size_t>{5});
    EXPECT_EQ((std::array<int64_t, 4>{b.added, b.removed, b.changed, b.moved}), (std::array<int64_t, 4>{1, 0, 1, 1}));
    ASSERT_EQ(b.children.size(), 1u);
    const CDiffFolder& c = *b.children[0];
    EXPECT_EQ(c.entries, std::vector<size_t>{4});
    ASSERT_EQ(c.children.size(), 1u);
    EXPECT_EQ(c.children[0]->path, u"\\B\\C\\D\\");
    EXPECT_EQ(c.children[0]->parent, &c);
    EXPECT_EQ(c.children[0]->entries, std::vector<size_t>{3});

    const auto empty = BuildDiffFolders({});
    EXPECT_TRUE(empty->children.empty());
    EXPECT_TRUE(empty->entries.empty());
}
}  // namespace
