// The search as the user runs it: the options dialog, the progress dialog's states and
// count, the result view, cancelling, and closing the program during a search.

#include "ViewerFixture.h"

#include "CommandIds.h"
#include "FindDlg.h"
#include "FindStatusDlg.h"
#include "LeftView.h"
#include "MainFrame.h"
#include "QuorrinDoc.h"
#include "SearchCommand.h"
#include "SearchResultView.h"
#include "SyntheticTree.h"
#include "TestCatalog.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <sys/stat.h>

#include <cstdlib>

class SearchTest : public CViewerTest {
protected:
    void SetUp() override
    {
        CViewerTest::SetUp();
        Load(ExampleCatalog());
        auto* status = Search().StatusDlg().findChild<QLineEdit*>(QString::number(CFindStatusDlg::IDC_STATE));
        QObject::connect(status, &QLineEdit::textChanged, [this](const QString& t) { m_states << t; });
    }
    CSearchCommand& Search() const { return m_pApp->Search(); }
    // The options dialog answers with text (OK) or is cancelled (empty text).
    void Answer(const QString& text, int typeId = CFindDlg::IDC_TYPE_BOTH, int scopeId = CFindDlg::IDC_SCOPE_ALL)
    {
        m_pApp->SetTestOptions({.m_runFindDlg = [text, typeId, scopeId](CFindDlg& dlg) {
            if (text.isEmpty())
                return int(QDialog::Rejected);
            dlg.NameEdit()->setText(text);
            dlg.Radio(typeId)->setChecked(true);
            dlg.Radio(scopeId)->setChecked(true);
            dlg.OnSearchButton();
            return dlg.result();
        }});
    }
    bool WaitSearchEnd()
    {
        const bool ended = QTest::qWaitFor([this] { return !Search().StatusDlg().isVisible(); }, 20000);
        // The progress dialog took the activation while it showed.
        QApplication::setActiveWindow(&Frame());
        return ended && QTest::qWaitForWindowActive(&Frame());
    }
    int Rows() const { return Frame().SearchView()->model()->rowCount(); }

    QStringList m_states;
};

TEST_F(SearchTest, ASearchShowsItsStatesAndFillsTheResultView)
{
    Answer("doc");
    QTest::keyClick(&Frame(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(Search().StatusDlg().isVisible());
    EXPECT_EQ(Search().StatusDlg().CountText(), "");  // empty until the first tick
    ASSERT_TRUE(WaitSearchEnd());
    EXPECT_EQ(m_states, (QStringList{"検索中", "結果表示の準備中"}));
    EXPECT_EQ(Search().StatusDlg().CountText(), "3");
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(Frame().SearchView()->model()->index(2, 0).data().toString(), "\\Docs\\Old\\d.doc");
    EXPECT_EQ(Frame().StatusText(), "準備完了");
    EXPECT_EQ(Search().FindDlg(), nullptr);
    EXPECT_TRUE(Frame().centralWidget()->isEnabled());
    // The same search again gives the same list, not a doubled one.
    QTest::keyClick(&Frame(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(WaitSearchEnd());
    EXPECT_EQ(Rows(), 3);
}

TEST_F(SearchTest, WhileTheWalkRunsTheStatusBarSaysSoAndTheWindowWaits)
{
    QStringList statusTexts;
    Answer("*");
    Frame().RouteCommand(ID_FIND);
    // ID_SEARCH_RUN is posted; the walk starts when the main window picks it up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Frame().StatusText() == "検索中" || !Search().IsSearching(); }, 5000));
    EXPECT_FALSE(Enabled(ID_FILE_OPEN));
    EXPECT_FALSE(Enabled(ID_FIND));
    ASSERT_TRUE(WaitSearchEnd());
    EXPECT_TRUE(Enabled(ID_FIND));
    EXPECT_EQ(Rows(), 9);  // every folder (the top one too) and every file
}

TEST_F(SearchTest, ACancelledSearchLeavesTheViewEmptyButKeepsTheHits)
{
    Answer("*");
    Frame().RouteCommand(ID_FIND);
    // キャンセル before the walk has started: it stops at its first check.
    QTest::mouseClick(Search().StatusDlg().findChild<QPushButton*>(QString::number(CFindStatusDlg::IDCANCEL)),
                      Qt::LeftButton);
    QTest::keyClick(&Search().StatusDlg(), Qt::Key_Escape);  // a second cancel changes nothing
    ASSERT_TRUE(WaitSearchEnd());
    EXPECT_EQ(m_states, (QStringList{"検索中", "中止中...", "結果表示の準備中"}));
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Doc().m_searchResults.size(), 1u);  // the top folder, tested before any check
    Frame().SearchView()->setFocus();
    EXPECT_TRUE(Route(ID_SEARCH_EXPORT_ALL));
    EXPECT_EQ(Clipboard(), "\\\r\n");
    // A rebuild of the labels refills the view: still empty while the flag stays set.
    Route(ID_COUNTS_WITH_SUBFOLDERS);
    EXPECT_EQ(Rows(), 0);
}

TEST_F(SearchTest, ACancelledOptionsDialogStartsNothingAndKeepsTheHits)
{
    Answer("doc");
    Frame().RouteCommand(ID_FIND);
    ASSERT_TRUE(WaitSearchEnd());
    Answer("");
    Frame().RouteCommand(ID_FIND);
    EXPECT_FALSE(Search().StatusDlg().isVisible());
    EXPECT_FALSE(Search().IsSearching());
    EXPECT_EQ(Rows(), 3);
}

TEST_F(SearchTest, CurrentFolderScopeStartsAtTheSelectedFolder)
{
    SelectFolder({"Docs", "Old"});
    Answer("doc", CFindDlg::IDC_TYPE_FILES, CFindDlg::IDC_SCOPE_CURRENT);
    Frame().RouteCommand(ID_FIND);
    ASSERT_TRUE(WaitSearchEnd());
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Frame().SearchView()->model()->index(0, 0).data().toString(), "\\Docs\\Old\\d.doc");
}

TEST_F(SearchTest, ClosingDuringASearchStopsTheWalk)
{
    const std::string big = m_dir / "big.qdx";
    CTreeShape shape;
    shape.m_entries = 400000;
    WriteSyntheticCatalog(big, shape);
    Load(big);
    Answer("*");
    Frame().RouteCommand(ID_FIND);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Frame().StatusText() == "検索中" || !Search().IsSearching(); }, 5000));
    Frame().close();
    EXPECT_FALSE(Search().IsSearching());
    EXPECT_FALSE(Search().StatusDlg().isVisible());
    QTest::qWait(100);  // the walk's queued end must find nothing left to do
    EXPECT_EQ(Rows(), 0);
}

TEST_F(SearchTest, FilesDroppedDuringASearchOpenWhenItEnds)
{
    const std::string folder = m_dir / "folder";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string second = m_dir / "second.qdx";
    CTestCatalog c;
    c.AddFolder(c.Root(), u"Only");
    c.Store(second);
    Answer("doc");
    Frame().RouteCommand(ID_FIND);
    ASSERT_TRUE(Search().IsSearching());
    DropFiles({folder, second});
    // The search keeps the tree; the drops wait.
    EXPECT_TRUE(m_prompts.m_messages.empty());
    EXPECT_EQ(Frame().windowTitle(), "example.qdx - Quorrin");
    ASSERT_TRUE(WaitSearchEnd());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Frame().windowTitle() == "second.qdx - Quorrin" && !m_pApp->IsBusy(); }, 10000));
    EXPECT_EQ(m_prompts.Texts(),
              QStringList{"カタログファイル (*.qdx) 以外は開けません: " + QString::fromStdString(folder) + "\n" +
                          QString::fromStdString(folder) + ": フォルダです"});
    EXPECT_EQ(Frame().LeftView()->model()->rowCount(Frame().LeftView()->model()->index(0, 0)), 1);
}

TEST_F(SearchTest, RomajiWithoutItsDictionarySaysSoOnceAndStillSearches)
{
    ::setenv("QUORRIN_MIGEMO_DICT", "/nonexistent/migemo-dict", 1);
    m_pApp->SetTestOptions({.m_runFindDlg = [](CFindDlg& dlg) {
        dlg.NameEdit()->setText("doc");
        dlg.MatchBox(CFindDlg::IDC_MATCH_ROMAJI)->setChecked(true);
        dlg.OnSearchButton();
        return dlg.result();
    }});
    for (int round = 0; round < 2; ++round) {
        Frame().RouteCommand(ID_FIND);
        ASSERT_TRUE(WaitSearchEnd());
        EXPECT_EQ(Rows(), 3);
    }
    ::unsetenv("QUORRIN_MIGEMO_DICT");
    ASSERT_EQ(m_prompts.m_messages.size(), 1u);
    EXPECT_TRUE(m_prompts.Texts()[0].contains("/nonexistent/migemo-dict"));
}
