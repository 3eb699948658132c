// Whole loads through the viewer's reader: a cut-off catalog is a damaged file wherever it
// was cut, never a smaller tree.

#include "CatalogReader.h"
#include "FolderInfo.h"
#include "TestTree.h"
#include "ViewerStrings.h"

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
