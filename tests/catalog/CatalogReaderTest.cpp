// Whole loads through the viewer's reader: a cut-off catalog is a damaged file wherever it
// was cut, never a smaller tree.

#include "CatalogReader.h"
#include "FolderInfo.h"
#include "TestTree.h"
#include "LoadTexts.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace testtree;

TEST(LoadCatalog, EveryCutIsABadFormat)
{
    CTempDir dir;
    CExampleTree t;
    t.tree.AddFile(*t.music, u"写真\xDCE9.jpg", 4000);
    t.tree.AddFolder(*t.old, u"空");
    t.tree.Store(dir / "whole.qdx");
    const std::string bytes = ReadFileBytes(dir / "whole.qdx");

    CCatalogLoad whole = LoadCatalog(dir / "whole.qdx");
    ASSERT_EQ(whole.m_status, LoadStatus::loaded);
    ASSERT_NE(whole.m_pRoot, nullptr);
    EXPECT_EQ(whole.m_pRoot->m_subFolders.size(), 2u);

    const std::string cut = dir / "cut.qdx";
    for (size_t size = 1; size < bytes.size(); ++size) {
        SCOPED_TRACE(size);
        WriteFileBytes(cut, bytes.substr(0, size));
        const CCatalogLoad load = LoadCatalog(cut);
        EXPECT_EQ(load.m_status, LoadStatus::badFormat);
        EXPECT_EQ(load.m_strMessage, TEXT_BAD_FORMAT);
        EXPECT_EQ(load.m_pRoot, nullptr);
    }
    // The zero-length file stays what it was: an empty catalog.
    WriteFileBytes(cut, "");
    const CCatalogLoad empty = LoadCatalog(cut);
    EXPECT_EQ(empty.m_status, LoadStatus::loaded);
    EXPECT_EQ(empty.m_pRoot, nullptr);
}

// The inputs that once broke the reader, kept beside the fuzz target: each loads or is
// refused as damaged, within the sanitizers of the build that runs it.
TEST(LoadCatalog, SavedFuzzFindingsLoadOrAreRefused)
{
    size_t seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(QUORRIN_FUZZ_REGRESSIONS)) {
        SCOPED_TRACE(entry.path().string());
        const CCatalogLoad load = LoadCatalog(entry.path().string());
        EXPECT_TRUE(load.m_status == LoadStatus::loaded || load.m_status == LoadStatus::badFormat);
        ++seen;
    }
    EXPECT_GT(seen, 0u);
}

// Names of the longest length a reader takes and one unit less come back as written, and
// the fields after them are read from their own places, in the tree and in the stream.
TEST(LoadCatalog, NamesAtTheLengthLimitAreReadBackExactly)
{
    CTempDir dir;
    for (const size_t length : {MAX_FILE_NAME - 1, MAX_FILE_NAME}) {
        SCOPED_TRACE(length);
        CTestTree t;
        const std::u16string longest(length, u'x');
        CFolderInfo& folder = t.AddFolder(t.Root(), longest);
        t.AddFile(folder, longest, 7);
        t.AddFile(folder, u"after.txt", 9);
        t.AddFile(t.Root(), u"last.txt", 11);
        t.Store(dir / "limit.qdx");

        const CCatalogLoad load = LoadCatalog(dir / "limit.qdx");
        ASSERT_EQ(load.m_status, LoadStatus::loaded) << std::string(load.m_strMessage.begin(), load.m_strMessage.end());
        ASSERT_NE(load.m_pRoot, nullptr);
        ASSERT_EQ(load.m_pRoot->m_subFolders.size(), 1u);
        const CFolderInfo& read = *load.m_pRoot->m_subFolders[0];
        EXPECT_EQ(read.m_findData.cFileName(), longest);
        ASSERT_EQ(read.m_files.size(), 2u);
        EXPECT_EQ(read.m_files[0].m_findData.cFileName(), longest);
        EXPECT_EQ(read.m_files[0].m_findData.nFileSizeLow, 7u);
        EXPECT_EQ(read.m_files[1].m_findData.cFileName(), u"after.txt");
        EXPECT_EQ(read.m_files[1].m_findData.nFileSizeLow, 9u);
        ASSERT_EQ(load.m_pRoot->m_files.size(), 1u);
        EXPECT_EQ(load.m_pRoot->m_files[0].m_findData.nFileSizeLow, 11u);
        EXPECT_EQ(load.m_pRoot->m_totalSize, 27);
    }
}
