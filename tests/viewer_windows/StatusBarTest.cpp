// The status bar: the message pane keeps 準備完了, 読込中 and 検索中; the pane beside it
// says what the window shows.

#include "ViewerFixture.h"

#include "FindDlg.h"
#include "FindStatusDlg.h"
#include "MainFrame.h"
#include "QuorrinDoc.h"
#include "SearchCommand.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>

using StatusBarTest = CViewerTest;

TEST_F(StatusBarTest, BeforeAnyFileBothPanesSaySomething)
{
    EXPECT_EQ(Frame().StatusText(), "準備完了");
    EXPECT_EQ(Frame().InfoText(), "カタログファイル (*.qdx) を開いてください");
    // Looks the label up by its object name to tie InfoText() to what is on screen; the other
    // tests can then read InfoText() alone.
    auto* pane = Frame().statusBar()->findChild<QLabel*>(QStringLiteral("InfoPane"));
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->text(), Frame().InfoText());
}

TEST_F(StatusBarTest, TheSelectedFolderGivesItsFilesAndBytes)
{
    Load(ExampleCatalog());
    EXPECT_EQ(Frame().StatusText(), "準備完了");
    // Nothing selected: the whole catalog.
    EXPECT_EQ(Frame().InfoText(), "フォルダ 3 個  ファイル 5 個  6,015 バイト");
    // Each folder counts only the files directly in it, so the rows add up to the whole catalog
    // above: 1 + 3 + 1 + 0 = 5 files and 10 + 3,005 + 3,000 + 0 = 6,015 bytes. The empty path
    // selects the top folder, which is not the same as selecting nothing.
    const struct {
        QStringList m_folder;
        const char* m_text;
    } cases[] = {
        {{}, "ファイル 1 個  10 バイト"},
        {{"Docs"}, "ファイル 3 個  3,005 バイト"},
        {{"Docs", "Old"}, "ファイル 1 個  3,000 バイト"},
        {{"Music"}, "ファイル 0 個  0 バイト"},
    };
    for (const auto& c : cases) {
        SelectFolder(c.m_folder);
        EXPECT_EQ(Frame().InfoText(), c.m_text) << c.m_folder.join("\\").toStdString();
    }
}

TEST_F(StatusBarTest, ALoadShowsItsCounts)
{
    Load(ExampleCatalog());
    // The pause is far longer than the 10 seconds waited below, so the counts stand still at 0
    // while the totals, 3 and 5, are already known.
    Doc().SetTestOptions({.m_loadPause = std::chrono::milliseconds(60000)});  // the load waits after the header
    ASSERT_TRUE(m_pApp->OpenDocumentFile(QString::fromStdString(ExampleCatalog())));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Frame().InfoText() == "フォルダ 0 / 3  ファイル 0 / 5"; }, 10000))
        << Frame().InfoText().toStdString();
    EXPECT_EQ(Frame().StatusText(), "読込中");
    Frame().close();  // stops the load
}

TEST_F(StatusBarTest, ASearchGivesItsHitsAndTime)
{
    Load(ExampleCatalog());
    // With a folder selected, the pane shows that folder's files first, and the search has to
    // replace them.
    SelectFolder({"Docs"});
    const auto search = [this](const QString& text) {
        // The text is captured by value because the stored callback outlives this call.
        m_pApp->SetTestOptions({.m_runFindDlg = [text](CFindDlg& dlg) {
            dlg.NameEdit()->setText(text);
            dlg.OnSearchButton();
            return dlg.result();
        }});
        QTest::keyClick(&Frame(), Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !m_pApp->Search().StatusDlg().isVisible(); }, 20000));
        QApplication::setActiveWindow(&Frame());
    };
    // The time differs from run to run, so only its form is fixed: seconds with two decimals. A
    // search without hits gets its summary too.
    const struct {
        const char* m_text;
        const char* m_summary;
    } cases[] = {
        {"doc", "^3 件見つかりました \\(\\d+\\.\\d\\d 秒\\)$"},
        {"nothing", "^0 件見つかりました \\(\\d+\\.\\d\\d 秒\\)$"},
    };
    for (const auto& c : cases) {
        search(c.m_text);
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(c.m_summary)).match(Frame().InfoText()).hasMatch())
            << c.m_text << ": " << Frame().InfoText().toStdString();
        EXPECT_EQ(Frame().StatusText(), "準備完了");
    }
    // Another folder: its files again.
    SelectFolder({"Docs", "Old"});
    // The summary lasts only until the selection moves.
    EXPECT_EQ(Frame().InfoText(), "ファイル 1 個  3,000 バイト");
}
