// The tree's exports to a file never replace the catalog that the window shows: chosen as
// the export's path, by its own name or through a link, it is refused in words and stays.

#include "ViewerFixture.h"

#include "CommandIds.h"
#include "LeftView.h"
#include "MainFrame.h"

#include <unistd.h>

class ExportTargetTest : public CViewerTest {};

TEST_F(ExportTargetTest, TheOpenCatalogIsNeverTheExport)
{
    const std::string catalog = ExampleCatalog();
    Load(catalog);
    const std::string bytes = ReadFileBytes(catalog);
    const std::string link = m_dir / "link.qdx";
    ASSERT_EQ(::symlink(catalog.c_str(), link.c_str()), 0);
    SelectFolder({"Docs"});
    QStringList expected;
    for (const std::string& path : {catalog, link}) {
        m_prompts.m_strSaveAnswer = QString::fromStdString(path);
        for (uint32_t id : {ID_TREE_FILELIST_UTF16, ID_TREE_FOLDERLIST_ANSI}) {
            Route(id);
            expected << QString::fromStdString("出力先が読み込むカタログと同じファイルです: " + path);
        }
    }
    EXPECT_EQ(m_prompts.Texts(), expected);
    EXPECT_EQ(ReadFileBytes(catalog), bytes);

    // Any other file is written as before.
    m_prompts.m_strSaveAnswer = QString::fromStdString(m_dir / "list.txt");
    Route(ID_TREE_FOLDERLIST_ANSI);
    EXPECT_EQ(m_prompts.Texts().back(), "エクスポートしました");
    EXPECT_EQ(ReadFileBytes(m_dir / "list.txt"), "Docs\r\nDocs\\Old\r\n");
}
