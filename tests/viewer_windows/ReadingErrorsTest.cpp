// Errors of reading as the viewer shows them: a search whose regular expression gives up
// on a name says so and lists nothing as if it were complete; a file that says it is empty
// and is not (a /proc text) is no catalog, not an empty one.

#include "ViewerFixture.h"

#include "CommandIds.h"
#include "FindDlg.h"
#include "FindStatusDlg.h"
#include "MainFrame.h"
#include "QuorrinDoc.h"
#include "SearchCommand.h"
#include "SearchResultView.h"
#include "TestCatalog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

class ReadingErrorsTest : public CViewerTest {};

TEST_F(ReadingErrorsTest, ARegexOverItsLimitsEndsTheSearchWithAMessage)
{
    const std::u16string hard = std::u16string(40, u'a') + u"X_ab.txt";
    CTestCatalog t;
    t.AddFile(t.Root(), u"ab.txt");
    t.AddFile(t.AddFolder(t.Root(), u"Docs"), hard);
    t.Store(m_dir / "hard.qdx");
    Load(m_dir / "hard.qdx");
    CSearchCommand& search = m_pApp->Search();
    m_pApp->SetTestOptions({.m_runFindDlg = [](CFindDlg& dlg) {
        dlg.NameEdit()->setText("(a+)+b");
        dlg.MatchBox(CFindDlg::IDC_MATCH_REGEX)->setChecked(true);
        dlg.OnSearchButton();
        return dlg.result();
    }});
    Frame().RouteCommand(ID_FIND);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !search.StatusDlg().isVisible(); }, 20000));
    QApplication::setActiveWindow(&Frame());
    ASSERT_EQ(m_prompts.m_messages.size(), 1u);
    EXPECT_EQ(m_prompts.m_messages[0].m_strText, "正規表現が複雑すぎます: " + QString::fromStdU16String(hard));
    EXPECT_EQ(m_prompts.m_messages[0].m_nIcon, IViewerPrompts::Icon::ICON_ERROR);
    EXPECT_TRUE(Doc().WasSearchCancelled());
    EXPECT_EQ(Frame().SearchView()->model()->rowCount(), 0);
}

TEST_F(ReadingErrorsTest, AProcFileIsNoEmptyCatalog)
{
    Load("/proc/self/status");
    EXPECT_EQ(m_prompts.Texts(),
              QStringList{"予期しないファイル形式です。\n/proc/self/status: カタログではありません"});
    EXPECT_EQ(Doc().m_pRootFolder, nullptr);
}
