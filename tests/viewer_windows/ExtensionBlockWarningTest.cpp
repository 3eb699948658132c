// A catalog whose extension block is damaged opens in the viewer with its tree, and the
// warning comes once, as a message box over the main window.

#include "ViewerFixture.h"

#include "MainFrame.h"
#include "QuorrinDoc.h"
#include "TestCatalog.h"

class ExtensionBlockWarningTest : public CViewerTest {};

TEST_F(ExtensionBlockWarningTest, DamagedBlockShowsTheTreeAndWarnsOnce)
{
    CTestCatalog t;
    t.AddFile(t.Root(), u"a.txt");
    t.Store(m_dir / "cut.qdx");
    // A block cut short after its magic.
    WriteFileBytes(m_dir / "cut.qdx", ReadFileBytes(m_dir / "cut.qdx") + "QDXEXT\r\n\x01");
    Load(m_dir / "cut.qdx");
    ASSERT_NE(Doc().m_pRootFolder, nullptr);
    EXPECT_EQ(Doc().m_pRootFolder->m_files.size(), 1u);
    ASSERT_EQ(m_prompts.m_messages.size(), 1u);
    EXPECT_EQ(m_prompts.m_messages[0].m_strText,
              "拡張ブロックが壊れているため、ボリューム情報とハッシュは使いません。");
    EXPECT_EQ(m_prompts.m_messages[0].m_nIcon, IViewerPrompts::Icon::ICON_EXCLAMATION);
    EXPECT_EQ(m_prompts.m_messages[0].m_pOwner, static_cast<QWidget*>(&Frame()));
}
