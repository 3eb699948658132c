/*
 * Checks when a folder can hand out its files' names as one contiguous run of blocks, and that
 * such a run matches the file list. One test builds small lists by hand, some with names laid end
 * to end and some with that order broken. The other stores and reloads a synthetic tree and walks
 * its folders. Both decode the run and the list into the same "long|short" strings, so a plain
 * vector comparison covers count, order and content.
 */
#include "FolderInfo.h"
#include "SyntheticTree.h"
#include "TreeBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
// The long and short names of a run of name blocks, in order.
std::vector<std::u16string> NamesInRun(std::u16string_view run)
{
    std::vector<std::u16string> names;
    const char16_t* b = run.data();
    const char16_t* end = b + run.size();
    while (b < end) {
        // A block is the long name's length, the long name, one more unit, then the short name.
        // "Long name.txt" with "LONGNA~1.TXT" takes 2 + 13 + 12 = 27 units, so 27 - 2 - 13 leaves
        // the 12 of the short name.
        const size_t units = CEntryNames::BlockUnits(b);
        const size_t longLen = uint16_t(b[0]);
        names.emplace_back(b + 1, longLen);
        names.back() += u'|';
        names.back().append(b + 2 + longLen, units - 2 - longLen);
        b += units;
    }
    EXPECT_EQ(b, end) << "the run ends inside a block";
    return names;
}

std::vector<std::u16string> NamesInList(const CFolderInfo& folder)
{
    std::vector<std::u16string> names;
    for (const CFileInfo& file : folder.m_files)
        names.push_back(std::u16string(file.m_findData.cFileName()) + u'|' +
                        std::u16string(file.m_findData.cAlternateFileName()));
    return names;
}

// The names enter the arena here, before the file joins the list, so the order of these calls and
// not of AddFile decides where the blocks lie.
CFileInfo Named(CFolderInfo& folder, std::u16string_view longName, std::u16string_view shortName = {})
{
    CFileInfo file;
    file.m_findData.names = folder.Arena().Add(longName, shortName);
    return file;
}
}  // namespace

// How a list was built decides whether its names lie packed; a run that is reported
// must hold exactly the list's names, in order.
TEST(PackedFileNames, OnlyNamesAddedEndToStartArePacked)
{
    struct Case {
        const char* what;
        std::function<void(CFolderInfo&)> build;
        bool packed;
    };
    const std::vector<Case> cases{
        {"list sized first, each name added right before its file",
         [](CFolderInfo& f) {
             f.ReserveFiles(3);
             for (const char16_t* name : {u"a.txt", u"b", u"写真.jpg"})
                 f.AddFile(Named(f, name));
         },
         true},
        {"short names too",
         [](CFolderInfo& f) {
             f.ReserveFiles(2);
             f.AddFile(Named(f, u"Long name.txt", u"LONGNA~1.TXT"));
             f.AddFile(Named(f, u"", u"X"));
         },
         true},
        {"one file, list not sized", [](CFolderInfo& f) { f.AddFile(Named(f, u"only")); }, true},
        {"list grows between the names (its arrays lie apart from the names)",
         [](CFolderInfo& f) {
             for (int i = 0; i < 6; ++i)
                 f.AddFile(Named(f, u"n" + std::u16string(1, char16_t(u'0' + i))));
         },
         true},
        {"another name in between",
         [](CFolderInfo& f) {
             f.ReserveFiles(2);
             f.AddFile(Named(f, u"a"));
             f.Arena().Add(u"folder", {});
             f.AddFile(Named(f, u"b"));
         },
         false},
        {"a file without names",
         [](CFolderInfo& f) {
             f.ReserveFiles(3);
             f.AddFile(Named(f, u"a"));
             // This file adds no block, so "a" and "c" still touch in the arena, but two blocks
             // cannot stand for three files.
             f.AddFile(CFileInfo());
             f.AddFile(Named(f, u"c"));
         },
         false},
        {"names added out of order",
         [](CFolderInfo& f) {
             f.ReserveFiles(2);
             // The arena holds "a" then "b" while the list holds "b" then "a".
             const CFileInfo first = Named(f, u"a");
             const CFileInfo second = Named(f, u"b");
             f.AddFile(second);
             f.AddFile(first);
         },
         false},
        {"no files", [](CFolderInfo&) {}, false},
    };
    for (const Case& c : cases) {
        CFolderInfo root;
        CFolderInfo& folder = root.AddSubFolder();
        c.build(folder);
        const std::u16string_view run = folder.PackedFileNames();
        // An empty view means not packed, and a folder without files gives the same answer.
        EXPECT_EQ(!run.empty(), c.packed) << c.what;
        if (!run.empty()) {
            EXPECT_EQ(NamesInRun(run), NamesInList(folder)) << c.what;
        }
    }
}

TEST(PackedFileNames, ALoadedTreeHasThemPacked)
{
    CTreeShape shape;
    shape.m_entries = 3000;
    auto root = MakeSyntheticTree(shape);
    CFolderInfo loaded;
    LoadFromBytes(StoreToBytes(*root, {root->m_folderCount, 0}), loaded);
    std::vector<const CFolderInfo*> stack{&loaded};
    size_t withFiles = 0;
    while (!stack.empty()) {
        const CFolderInfo* f = stack.back();
        stack.pop_back();
        if (!f->m_files.empty()) {
            ++withFiles;
            // A folder whose names are not packed fails here too: its empty run decodes to no
            // names, while the list has some.
            EXPECT_EQ(NamesInRun(f->PackedFileNames()), NamesInList(*f));
        }
        for (const CFolderLink& child : f->m_subFolders)
            stack.push_back(child.get());
    }
    // Keeps the walk from passing without having compared much.
    EXPECT_GT(withFiles, 100u);
}
