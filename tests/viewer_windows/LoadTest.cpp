// Opening files: the load progress dialog and status bar on screen, failures, greyed
// commands while a load runs, dropped files, recent files and closing during a load.

#include "ViewerFixture.h"

#include "AboutDlg.h"
#include "CommandIds.h"
#include "FileListView.h"
#include "FolderTreeModel.h"
#include "LeftView.h"
#include "MainFrame.h"
#include "MainMenu.h"
#include "QuorrinDoc.h"
#include "ReadStatusDlg.h"
#include "RecentFileList.h"
#include "SyntheticTree.h"
#include "TestCatalog.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <sys/stat.h>

// Drives the viewer through its application object, document and main frame, and checks what ends
// up in the folder tree, title, status bar, recent list and recorded prompts. A load runs
// asynchronously: OpenDocumentFile starts it and returns, so a test waits with WaitIdle or
// qWaitFor before it reads the outcome, while a refused path is reported at once. A pause set in
// the document's test options holds a load under way so that the states in between can be seen.
// Answers for the file picker are set in m_prompts beforehand. Tests of the command line call Stop
// first, then build their own application on the same prompts and clipboard.
class LoadTest : public CViewerTest {
protected:
    // Text of the tree's first top-level row, which for a loaded catalog is its file name. Tests
    // that expect an empty tree check rowCount instead.
    QString TopLabel() const { return Frame().LeftView()->model()->index(0, 0).data().toString(); }
};

TEST_F(LoadTest, ALoadShowsItsStepsThenTheTree)
{
    QStringList steps;
    auto* status = m_pApp->ReadStatusDlg().findChild<QLineEdit*>(QString::number(CReadStatusDlg::IDC_STATUS));
    // Connected before the open so that the first step is not missed. textChanged fires only when
    // the text differs, so each entry in steps is a real change.
    QObject::connect(status, &QLineEdit::textChanged, [&](const QString& t) { steps << t; });
    QStringList statusBar;
    auto* pane = Frame().findChild<QLabel*>(QStringLiteral("MessagePane"));
    ASSERT_NE(pane, nullptr);

    const std::string path = ExampleCatalog();
    Doc().SetTestOptions({.m_loadPause = std::chrono::milliseconds(300)});  // long enough to see the status text
    ASSERT_TRUE(m_pApp->OpenDocumentFile(QString::fromStdString(path)));
    // The load is still running when the open call returns; qWaitFor runs the event loop so that
    // the status bar can change, and WaitIdle then follows the load to its end.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Frame().StatusText() == "読込中"; }, 5000))
        << "status bar: " << Frame().StatusText().toStdString();
    ASSERT_TRUE(WaitIdle());

    EXPECT_EQ(steps, (QStringList{"読み込み準備中", "ファイル読み込み中", "ウィンドウ設定中"}));
    // Done against total: the example catalog holds 5 files and 3 folders, and both counters must
    // have reached their totals when the dialog goes.
    EXPECT_EQ(m_pApp->ReadStatusDlg().FileCountText(), "5 / 5");
    EXPECT_EQ(m_pApp->ReadStatusDlg().FolderCountText(), "3 / 3");
    EXPECT_FALSE(m_pApp->ReadStatusDlg().isVisible());
    EXPECT_FALSE(m_pApp->ReadStatusDlg().TimerActive());
    EXPECT_EQ(Frame().StatusText(), "準備完了");
    EXPECT_EQ(Frame().windowTitle(), "example.qdx - Quorrin");
    EXPECT_EQ(TopLabel(), "example.qdx");
    EXPECT_EQ(m_pApp->RecentFiles().Paths().value(0), QString::fromStdString(path));
    EXPECT_TRUE(m_prompts.m_messages.empty());
}

TEST_F(LoadTest, AMissingFileIsReportedAndThePreviousTreeStays)
{
    // Loaded first so that there is a tree the failed open could wrongly drop.
    Load(ExampleCatalog());
    const std::string missing = m_dir / "nothing.qdx";
    EXPECT_FALSE(m_pApp->OpenDocumentFile(QString::fromStdString(missing)));
    ASSERT_EQ(m_prompts.m_messages.size(), 1u);
    EXPECT_EQ(m_prompts.m_messages[0].m_strText, QString::fromStdString(missing) + " が見つかりませんでした。");
    EXPECT_EQ(m_prompts.m_messages[0].m_strCaption, "Quorrin");
    EXPECT_EQ(m_prompts.m_messages[0].m_nIcon, IViewerPrompts::Icon::ICON_EXCLAMATION);
    EXPECT_EQ(TopLabel(), "example.qdx");
    // Selecting a folder and counting its rows shows that the old tree still works, not just that
    // its label is still displayed.
    SelectFolder({"Docs"});
    EXPECT_EQ(Frame().ListView()->model()->rowCount(), 3);
}

TEST_F(LoadTest, ACutFileEndsEmptyWithTheMessage)
{
    Load(ExampleCatalog());
    const std::string whole = ReadFileBytes(ExampleCatalog());
    const std::string cut = m_dir / "cut.qdx";
    // Integer division: a catalog of 1001 bytes would be cut to 500, and the message must name
    // 500, the size of the cut file and not of the whole one.
    WriteFileBytes(cut, whole.substr(0, whole.size() / 2));
    Load(cut);
    EXPECT_EQ(m_prompts.Texts(),
              QStringList{QStringLiteral("予期しないファイル形式です。\n%1: 途中で切れています (%2 バイト)")
                              .arg(QString::fromStdString(cut))
                              .arg(whole.size() / 2)});
    // Unlike a missing file, this one is accepted and fails while its content is read. So the
    // previous tree is gone and the title already names the new file.
    EXPECT_EQ(Frame().LeftView()->model()->rowCount(), 0);
    EXPECT_EQ(Frame().StatusText(), "準備完了");
    EXPECT_FALSE(m_pApp->ReadStatusDlg().isVisible());
    EXPECT_EQ(Frame().windowTitle(), "cut.qdx - Quorrin");
    EXPECT_FALSE(Enabled(ID_FIND));
}

TEST_F(LoadTest, AnEmptyFileGivesAnEmptyDocumentWithoutMessage)
{
    const std::string empty = m_dir / "empty.qdx";
    // Zero bytes are not treated as a catalog cut short: the title changes and the tree is empty,
    // but nothing is reported.
    WriteFileBytes(empty, "");
    Load(empty);
    EXPECT_TRUE(m_prompts.m_messages.empty());
    EXPECT_EQ(Frame().LeftView()->model()->rowCount(), 0);
    EXPECT_EQ(Frame().windowTitle(), "empty.qdx - Quorrin");
}

TEST_F(LoadTest, CommandsThatReadTheTreeAreGreyedWithoutATreeAndDuringALoad)
{
    // No tree: nothing to search, copy or export; opening is possible.
    for (uint32_t id : {ID_FIND, ID_EDIT_COPY, ID_LIST_EXPORT_CLIPBOARD, ID_MAIN_FILELIST_CLIPBOARD,
                        ID_MAIN_FOLDERLIST_UTF16, ID_SEARCH_EXPORT_ALL, ID_FILE_MRU_FILE1})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_TRUE(Enabled(ID_FILE_OPEN));
    EXPECT_TRUE(Enabled(ID_APP_ABOUT));

    Load(ExampleCatalog());
    SelectFolder({"Docs"});
    // Opening is among them although it needs no tree, because it too must wait for a running
    // load. The first recent file is enabled here since the load above put an entry in the list.
    const uint32_t readers[] = {ID_FILE_OPEN,
                                ID_FILE_MRU_FILE1,
                                ID_FIND,
                                IDC_PATH_JUMP,
                                ID_EDIT_COPY,
                                ID_LIST_EXPORT_CLIPBOARD,
                                ID_MAIN_FILELIST_ANSI,
                                ID_MAIN_FOLDERLIST_CLIPBOARD};
    for (uint32_t id : readers)
        EXPECT_TRUE(Enabled(id)) << id;

    // A minute is far longer than the checks below take, so they all see the load under way; the
    // test never waits for it to finish.
    Doc().SetTestOptions({.m_loadPause = std::chrono::milliseconds(60000)});  // the load waits in its pause
    ASSERT_TRUE(m_pApp->OpenDocumentFile(QString::fromStdString(ExampleCatalog())));
    QTest::qWait(50);
    for (uint32_t id : readers)
        EXPECT_FALSE(Enabled(id)) << id;
    // Nor do they run from a key or the tool bar.
    m_prompts.m_strOpenAnswer = QString::fromStdString(ExampleCatalog());
    EXPECT_FALSE(Route(ID_FILE_OPEN));
    QTest::keyClick(&Frame(), Qt::Key_O, Qt::ControlModifier);
    // The picker had an answer ready, so a command that got through would have been counted. Zero
    // shows that neither the route nor Ctrl+O reached it.
    EXPECT_EQ(m_prompts.m_nOpenPicks, 0);
    // Brings the tool bar's actions up to date with the running load before they are read.
    Frame().UpdateCommandUI();
    EXPECT_FALSE(Frame().Menu().ToolBarAction(ID_FILE_OPEN)->isEnabled());
    EXPECT_FALSE(Frame().Menu().ToolBarAction(ID_FIND)->isEnabled());
    EXPECT_TRUE(Frame().Menu().ToolBarAction(ID_APP_ABOUT)->isEnabled());
    // The views dropped the old tree when the load started.
    EXPECT_EQ(Frame().LeftView()->model()->rowCount(), 0);
    // Docs was the current folder of the dropped tree, so the pointer must not outlast it.
    EXPECT_EQ(Doc().m_pCurrentFolder, nullptr);
}

TEST_F(LoadTest, ClosingDuringALoadStopsItAndShowsNothingMore)
{
    const std::string big = m_dir / "big.qdx";
    CTreeShape shape;
    // No pause is set here; the number of entries keeps the load running until the dialog has
    // appeared and the frame is closed.
    shape.m_entries = 300000;
    WriteSyntheticCatalog(big, shape);
    ASSERT_TRUE(m_pApp->OpenDocumentFile(QString::fromStdString(big)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_pApp->ReadStatusDlg().isVisible(); }, 5000));
    Frame().close();
    // Checked with no event loop run in between, so close() itself must have stopped the load and
    // left no partial tree.
    EXPECT_FALSE(Doc().IsLoading());
    EXPECT_EQ(Doc().m_pRootFolder, nullptr);
    QTest::qWait(150);  // anything still queued must not bring the dialog back
    EXPECT_FALSE(m_pApp->ReadStatusDlg().isVisible());
    EXPECT_TRUE(m_prompts.m_messages.empty());
}

TEST_F(LoadTest, DroppedFilesOpenOneAfterTheOther)
{
    const std::string first = ExampleCatalog();
    const std::string second = m_dir / "second.qdx";
    CTestCatalog c;
    // A single folder under the root, so the child count of 1 checked below tells this catalog
    // from the example.
    c.AddFolder(c.Root(), u"Only");
    c.Store(second);
    const std::string missing = m_dir / "gone.qdx";
    QMimeData mime;
    // The missing file sits in the middle: its failure must be reported without holding up the
    // file after it.
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(first)),
                  QUrl::fromLocalFile(QString::fromStdString(missing)),
                  QUrl::fromLocalFile(QString::fromStdString(second))});
    // Qt offers a drop only to a widget that accepted the drag. Both events are sent by hand here,
    // so the acceptance is checked on its own.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Frame(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&Frame(), &drop);
    EXPECT_TRUE(m_pApp->IsBusy());  // the first file is loading, the others wait
    // Both conditions matter: the title shows that the last file was reached, and the idle state
    // that its load has ended.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Frame().windowTitle() == "second.qdx - Quorrin" && !m_pApp->IsBusy(); }, 10000));
    EXPECT_EQ(Frame().LeftView()->model()->rowCount(Frame().LeftView()->model()->index(0, 0)), 1);
    EXPECT_EQ(m_prompts.Texts(), QStringList{QString::fromStdString(missing) + " が見つかりませんでした。"});
    // Newest first; the file that failed never entered the list.
    EXPECT_EQ(m_pApp->RecentFiles().Paths(),
              (QStringList{QString::fromStdString(second), QString::fromStdString(first)}));
}

TEST_F(LoadTest, OnlyRegularFilesAreOpened)
{
    // Both names end in .qdx, so the refusal has to come from the kind of file and not from the
    // extension.
    const std::string folder = m_dir / "folder.qdx";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    // Opening a pipe would wait for a writer.
    const std::string pipe = m_dir / "pipe.qdx";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    Load(ExampleCatalog());
    for (const std::string& path : {folder, pipe}) {
        // Emptied for each path so that the count of 1 below covers this drop alone.
        m_prompts.m_messages.clear();
        DropFiles({path});
        EXPECT_FALSE(m_pApp->IsBusy()) << path;
        ASSERT_EQ(m_prompts.m_messages.size(), 1u) << path;
        // The path appears twice, in the general line and before the reason, and the reason
        // differs between a folder and a pipe.
        EXPECT_EQ(m_prompts.m_messages[0].m_strText,
                  "カタログファイル (*.qdx) 以外は開けません: " + QString::fromStdString(path) + "\n" +
                      QString::fromStdString(path) +
                      (path == folder ? ": フォルダです" : ": 通常のファイルではありません"));
        EXPECT_EQ(m_prompts.m_messages[0].m_strCaption, "Quorrin");
        EXPECT_EQ(m_prompts.m_messages[0].m_nIcon, IViewerPrompts::Icon::ICON_EXCLAMATION);
        // The open document stays.
        EXPECT_EQ(TopLabel(), "example.qdx") << path;
        EXPECT_EQ(Frame().windowTitle(), "example.qdx - Quorrin");
    }
}

TEST_F(LoadTest, RecentFilesKeepFourAndOpenFromTheMenu)
{
    QStringList paths;
    for (int i = 0; i < 5; ++i) {
        paths << QString::fromStdString(m_dir / ("r" + std::to_string(i) + ".qdx"));
        StoreExampleCatalog(paths.back().toStdString());
        Load(paths.back().toStdString());
    }
    // Five loads into four places: r0 has dropped out, and the rest stand newest first as r4, r3,
    // r2, r1.
    EXPECT_EQ(m_pApp->RecentFiles().Paths(), (QStringList{paths[4], paths[3], paths[2], paths[1]}));
    // The command IDs count from 0 and the menu labels from 1, so offset 2 is the entry labelled
    // 3, which is r2 in the order above.
    QAction* third = Frame().Menu().MenuAction(ID_FILE_MRU_FILE1 + 2);
    ASSERT_NE(third, nullptr);
    EXPECT_TRUE(third->text().startsWith("&3 "));
    third->trigger();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Frame().windowTitle(), "r2.qdx - Quorrin");
    // Opening an entry from the list makes it the newest again, so r2 now leads.
    EXPECT_EQ(m_pApp->RecentFiles().Paths().front(), paths[2]);

    // The list survives a restart (profile section "Recent File List").
    Stop();
    Start();
    EXPECT_EQ(m_pApp->RecentFiles().Paths().size(), 4);
    EXPECT_EQ(m_pApp->RecentFiles().Paths().front(), paths[2]);
    EXPECT_TRUE(Enabled(ID_FILE_MRU_FILE1 + 3));
}

TEST_F(LoadTest, OpenFromTheMenuUsesThePicker)
{
    // Set before the command runs, because the picker gives this answer in place of a dialog.
    m_prompts.m_strOpenAnswer = QString::fromStdString(ExampleCatalog());
    Frame().Menu().MenuAction(ID_FILE_OPEN)->trigger();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(m_prompts.m_nOpenPicks, 1);
    EXPECT_EQ(TopLabel(), "example.qdx");
    m_prompts.m_strOpenAnswer.clear();  // cancelled: nothing changes
    Route(ID_FILE_OPEN);
    // The picker was asked a second time, so the tree stayed because of the empty answer and not
    // because the command was greyed.
    EXPECT_EQ(m_prompts.m_nOpenPicks, 2);
    EXPECT_EQ(TopLabel(), "example.qdx");
}

TEST_F(LoadTest, AFileOnTheCommandLineThatCannotBeOpenedEndsTheStart)
{
    Stop();
    CQuorrinApp app(m_prompts, m_clipboard);
    app.SetTestOptions({.m_bHideMainWindow = true});
    const QString missing = QString::fromStdString(m_dir / "missing.qdx");
    // The list starts with the program's name, as argv does, so the file is the second element.
    EXPECT_FALSE(app.InitInstance({"Quorrin", missing}));
    EXPECT_EQ(m_prompts.Texts(), QStringList{missing + " が見つかりませんでした。"});
}

TEST_F(LoadTest, AFileOnTheCommandLineOpensAtStart)
{
    Stop();
    const std::string path = ExampleCatalog();
    CQuorrinApp app(m_prompts, m_clipboard);
    // Has to be set before InitInstance, since that call starts the load of the file.
    app.Doc().SetTestOptions({.m_loadPause = std::chrono::milliseconds(1)});
    app.SetTestOptions({.m_bHideMainWindow = true});
    ASSERT_TRUE(app.InitInstance({"Quorrin", QString::fromStdString(path)}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app.IsBusy(); }, 10000));
    EXPECT_EQ(app.MainFrame()->windowTitle(), "example.qdx - Quorrin");
    EXPECT_EQ(app.MainFrame()->LeftView()->model()->rowCount(), 1);
    // The columns exist although the first initial update found a load under way.
    EXPECT_EQ(app.MainFrame()->ListView()->header()->sectionSize(0), 200);
    app.MainFrame()->close();
}

using AboutDlg = CViewerTest;

TEST_F(AboutDlg, ShowsTheVersionOfTheBuild)
{
    // The About command opens the dialog modally: look at it once it is open, then close it.
    QString title, text;
    bool hasIcon = false;
    QTimer poll;
    poll.setInterval(10);
    // The dialog's own event loop keeps this timer firing while Route is blocked. The cast gives
    // null both when no modal widget is open and when it is another kind, and then the next tick
    // tries again.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        // Copied out while the dialog is open, because the checks run only after it has closed. A
        // label that is not found leaves the text empty or the flag false, and the check then
        // fails.
        title = dialog->windowTitle();
        if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("version")))
            text = label->text();
        if (auto* icon = dialog->findChild<QLabel*>(QString::number(CAboutDlg::IDR_MAINFRAME)))
            hasIcon = !icon->pixmap().isNull();
        dialog->accept();
    });
    // Started before Route, which does not return until the timer's handler has accepted the
    // dialog.
    poll.start();
    EXPECT_TRUE(Route(ID_APP_ABOUT));
    EXPECT_EQ(title, "Quorrin について");
    EXPECT_EQ(text, "Quorrin、バージョン 1.3");
    EXPECT_TRUE(hasIcon);
}
