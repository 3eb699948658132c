// Commands of the three views through the routing: copy path, the count display, the
// exports, the context menus' update pass and which view gets a command.

#include "ViewerFixture.h"

#include "CommandIds.h"
#include "FileListView.h"
#include "FolderInfo.h"
#include "LeftView.h"
#include "MainFrame.h"
#include "MainMenu.h"
#include "MenuBuilder.h"
#include "PathBar.h"
#include "QuorrinDoc.h"
#include "SearchResultView.h"
#include "TestCatalog.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

// Every test starts with the example catalog loaded and no folder selected. Commands are sent
// through Route, key events or menu actions, and the results are read from the clipboard, the
// labels, the prompts or the files written.
class ViewCommandTest : public CViewerTest {
protected:
    void SetUp() override
    {
        CViewerTest::SetUp();
        Load(ExampleCatalog());
    }
    // The label of the top item, then those of its direct children. Deeper folders such as Old are
    // left out.
    QStringList TreeLabels() const
    {
        QStringList labels;
        const QAbstractItemModel* m = Frame().LeftView()->model();
        const QModelIndex top = m->index(0, 0);
        labels << top.data().toString();
        for (int r = 0; r < m->rowCount(top); ++r)
            labels << m->index(r, 0, top).data().toString();
        return labels;
    }
    // RunSearch runs to its end on the calling thread, and only then are the views told, so the
    // result view can be read as soon as this returns.
    void Search(std::u16string_view text)
    {
        Doc().RunSearch(text, SearchType::SEARCH_BOTH, SearchScope::SCOPE_ALL, std::atomic<bool>(false));
        Doc().UpdateAllViews(nullptr, UpdateHint::HINT_SEARCH_DONE, nullptr);
    }
    // Replaces the selection with the given rows; an empty list leaves none selected. The Rows
    // flag widens each index in column 0 to its whole row. The order of the arguments leaves no
    // trace in the model's rows, which the tests use to check the output order.
    void SelectRows(CReportListView* view, std::initializer_list<int> rows)
    {
        view->clearSelection();
        for (int r : rows)
            view->selectionModel()->select(view->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The key of a command's item in States.
    static QString Id(uint32_t id) { return QString::number(id); }
    // The enabled state of every item of menu, by command id (Id) or submenu title.
    static std::map<QString, bool> States(const QMenu& menu)
    {
        // Submenus are walked recursively and their items put in the same flat map, so an item is
        // found by its id at whatever depth it sits. The map is a snapshot: after another update
        // pass it has to be taken again.
        std::map<QString, bool> states;
        for (QAction* a : menu.actions()) {
            if (a->isSeparator())
                continue;
            // An action that opens a submenu is entered under its title, mnemonic mark included;
            // the others go under their command id.
            states[a->menu() ? a->text() : Id(MenuBuilder::CommandId(a))] = a->isEnabled();
            if (a->menu())
                for (auto& [k, v] : States(*a->menu()))
                    states[k] = v;
        }
        return states;
    }
};

TEST_F(ViewCommandTest, CopyPathFromEachView)
{
    // A known text in the clipboard shows whether a command wrote to it, even if it would have
    // written nothing.
    SetClipboard("before");
    Frame().LeftView()->setFocus();
    EXPECT_FALSE(Route(ID_EDIT_COPY));  // nothing selected: greyed, clipboard untouched
    EXPECT_EQ(Clipboard(), "before");

    SelectFolder({});
    QTest::keyClick(Frame().LeftView(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), "");  // the top folder's path is empty
    SelectFolder({"Docs", "Old"});
    QTest::keyClick(Frame().LeftView(), Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), "\\Docs\\Old");

    SelectFolder({"Docs"});
    CQuorrinView* list = Frame().ListView();
    list->setFocus();
    // The rows of Docs are b.doc, c.doc and C.DOC, so row 1 is c.doc.
    SelectRows(list, {1});
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), "\\Docs\\c.doc");  // one row: its path alone
    // Given backwards on purpose: the output still has row 0 before row 2.
    SelectRows(list, {2, 0});
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), "\\Docs\\b.doc\r\n\\Docs\\C.DOC\r\n");  // several: a line each, top down

    // The search heeds case. Otherwise the small o in Docs and b.doc would make hits of them too,
    // and the row numbers below would be off.
    Search(u"O");  // the folder Old and the file C.DOC
    CSearchResultView* results = Frame().SearchView();
    results->setFocus();
    SelectRows(results, {0});
    QTest::keyClick(results, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), "\\Docs\\C.DOC");
    SelectRows(results, {1});
    QTest::keyClick(results, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), "\\Docs\\Old\\");  // a folder hit ends with a backslash
    SelectRows(results, {0, 1});
    QTest::keyClick(results, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), "\\Docs\\C.DOC\r\n\\Docs\\Old\\\r\n");
}

TEST_F(ViewCommandTest, CopyInThePathFieldCopiesItsOwnText)
{
    SelectFolder({"Docs"});
    QLineEdit* field = Frame().PathBar()->Field();
    field->setFocus();
    field->setText("\\Docs\\b.doc");
    // Starts after the backslash and takes four characters, "Docs".
    field->setSelection(1, 4);
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), "Docs");
    SetClipboard("pasted");
    // Moving the cursor drops the selection, so the paste appends; with "Docs" still selected it
    // would replace that word.
    field->setCursorPosition(int(field->text().size()));
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "\\Docs\\b.docpasted");
    // The frame's routing gives the field's rule first as well.
    field->selectAll();
    EXPECT_TRUE(Route(ID_EDIT_COPY));
    EXPECT_EQ(Clipboard(), "\\Docs\\b.docpasted");
}

TEST_F(ViewCommandTest, EditCommandsFromTheMenuBarActOnThePathField)
{
    // Opened from the keyboard, the menu bar takes the focus, and with it the field's
    // selection; the edit commands still belong to the field.
    QLineEdit* field = Frame().PathBar()->Field();
    // The second menu of the bar, the one that Alt+E opens below.
    QMenu* edit = Frame().Menu().Menus()[1];
    // Each Escape closes one popup, so the loop runs until none is left. The menu bar may still
    // hold the focus then, and one more Escape hands it back to the field. If a command has
    // already closed the menu, the loop does nothing.
    const auto closeMenus = [&] {
        while (QWidget* popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_Escape);
        if (Frame().menuBar()->hasFocus())
            QTest::keyClick(Frame().menuBar(), Qt::Key_Escape);
    };
    // Each case begins with "\Docs\b.doc" in the field, "Docs" selected and "Music" in the
    // clipboard. Cutting leaves the two backslashes side by side, and pasting puts "Music" in the
    // place of "Docs". The last case shows that opening and closing the menu alone changes neither
    // text, selection nor clipboard.
    const struct {
        uint32_t m_nId;  // 0: none, the menu is only closed again
        QString m_strText;
        QString m_strSelected;
        QString m_strClipboard;
    } cases[] = {
        {ID_EDIT_COPY, "\\Docs\\b.doc", "Docs", "Docs"},
        {ID_EDIT_CUT, "\\\\b.doc", "", "Docs"},
        {ID_EDIT_PASTE, "\\Music\\b.doc", "", "Music"},
        {0, "\\Docs\\b.doc", "Docs", "Music"},
    };
    for (const auto& c : cases) {
        // Text, selection and clipboard are all set again here, because the case before may have
        // changed them. The selection comes after setText, which would clear it.
        field->setFocus();
        field->setText("\\Docs\\b.doc");
        field->setSelection(1, 4);
        SetClipboard("Music");
        QTest::keyClick(field, Qt::Key_E, Qt::AltModifier);
        // Without the open menu the field would simply keep the focus, and the case would prove
        // nothing.
        ASSERT_TRUE(edit->isVisible());
        if (c.m_nId == ID_EDIT_COPY) {
            QTest::keyClick(edit, Qt::Key_C);  // the item's mnemonic
        } else if (c.m_nId != 0) {
            EXPECT_TRUE(Route(c.m_nId)) << c.m_nId;  // as Ctrl+X and Ctrl+V do with the menu open
        }
        closeMenus();
        EXPECT_EQ(Clipboard(), c.m_strClipboard) << c.m_nId;
        EXPECT_EQ(field->text(), c.m_strText) << c.m_nId;
        EXPECT_TRUE(field->hasFocus()) << c.m_nId;
        EXPECT_EQ(field->selectedText(), c.m_strSelected) << c.m_nId;
    }

    // Gone on from the menu bar to a view, the focus takes the commands with it.
    SelectFolder({"Docs", "Old"});
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_E, Qt::AltModifier);
    QTest::keyClick(edit, Qt::Key_Escape);
    Frame().LeftView()->setFocus();
    EXPECT_TRUE(Route(ID_EDIT_COPY));
    EXPECT_EQ(Clipboard(), "\\Docs\\Old");
}

TEST_F(ViewCommandTest, CountDisplayTogglesMarksAndLabels)
{
    EXPECT_EQ(TreeLabels(), (QStringList{"example.qdx", "Docs", "Music"}));
    SelectFolder({"Docs"});
    Route(ID_COUNTS_WITH_SUBFOLDERS);
    EXPECT_TRUE(Frame().Menu().IsChecked(ID_COUNTS_WITH_SUBFOLDERS));
    // Docs has three files of its own and one in Old, which makes 4; a.txt brings the top folder
    // to 5. Folders are not counted. All the files together have 6,015 bytes, which shows as
    // 0.0MB.
    EXPECT_EQ(TreeLabels(), (QStringList{"example.qdx : 5 / 0.0MB", "Docs : 4 / 0.0MB", "Music : 0 / 0.0MB"}));
    // The relabelling keeps the selection, the current folder and its list.
    EXPECT_EQ(Frame().LeftView()->SelectedFolder(), Doc().m_pCurrentFolder);
    // The rows are the three files of Docs; the subfolder Old has none.
    EXPECT_EQ(Frame().ListView()->model()->rowCount(), 3);

    Route(ID_COUNTS_WITHOUT_SUBFOLDERS);  // moves the mark
    EXPECT_FALSE(Frame().Menu().IsChecked(ID_COUNTS_WITH_SUBFOLDERS));
    EXPECT_TRUE(Frame().Menu().IsChecked(ID_COUNTS_WITHOUT_SUBFOLDERS));
    // Only a folder's own files count now: a.txt for the top folder, and three for Docs without
    // d.doc.
    EXPECT_EQ(TreeLabels(), (QStringList{"example.qdx : 1 / 0.0MB", "Docs : 3 / 0.0MB", "Music : 0 / 0.0MB"}));

    // Chosen from the menu itself, the marked item loses its mark.
    Frame().Menu().MenuAction(ID_COUNTS_WITHOUT_SUBFOLDERS)->trigger();
    EXPECT_FALSE(Frame().Menu().IsChecked(ID_COUNTS_WITHOUT_SUBFOLDERS));
    EXPECT_EQ(TreeLabels(), (QStringList{"example.qdx", "Docs", "Music"}));
}

TEST_F(ViewCommandTest, MainMenuExportsReachTheirViewsWhicheverPaneIsActive)
{
    // With no folder selected, both exports are off.
    Frame().SearchView()->setFocus();
    EXPECT_FALSE(Enabled(ID_LIST_EXPORT_CLIPBOARD));
    EXPECT_FALSE(Enabled(ID_MAIN_FILELIST_CLIPBOARD));
    SelectFolder({"Docs"});
    // The focus is put back in the result view, so the exports below have to find their views from
    // there.
    Frame().SearchView()->setFocus();
    EXPECT_TRUE(Route(ID_LIST_EXPORT_CLIPBOARD));
    // The list export stops at the files of Docs itself, while the file list export below goes on
    // into Old and adds d.doc.
    EXPECT_EQ(Clipboard(), "\\Docs\\b.doc\r\n\\Docs\\c.doc\r\n\\Docs\\C.DOC\r\n");
    EXPECT_TRUE(Route(ID_MAIN_FILELIST_CLIPBOARD));
    EXPECT_EQ(Clipboard(), "\\Docs\\b.doc\r\n\\Docs\\c.doc\r\n\\Docs\\C.DOC\r\n\\Docs\\Old\\d.doc\r\n");
    EXPECT_TRUE(Route(ID_MAIN_FOLDERLIST_CLIPBOARD));
    // The folder list begins with the selected folder itself, and its paths have no leading
    // backslash, unlike those of the files.
    EXPECT_EQ(Clipboard(), "Docs\r\nDocs\\Old\r\n");
}

TEST_F(ViewCommandTest, TheFolderListExportTakesSeveralSelectedRowsInTheirShownOrder)
{
    SelectFolder({"Docs"});
    CQuorrinView* list = Frame().ListView();
    list->setFocus();
    // A selection narrows the export only from two rows up. With none or one, all the files of the
    // folder are written.
    const struct {
        std::initializer_list<int> m_rows;
        QString m_strText;
    } cases[] = {
        {{}, "\\Docs\\b.doc\r\n\\Docs\\c.doc\r\n\\Docs\\C.DOC\r\n"},
        {{2}, "\\Docs\\b.doc\r\n\\Docs\\c.doc\r\n\\Docs\\C.DOC\r\n"},  // one row: the whole folder
        {{2, 0}, "\\Docs\\b.doc\r\n\\Docs\\C.DOC\r\n"},
    };
    for (const auto& c : cases) {
        SelectRows(list, c.m_rows);
        EXPECT_TRUE(Route(ID_LIST_EXPORT_CLIPBOARD));
        EXPECT_EQ(Clipboard(), c.m_strText) << c.m_rows.size();
    }
    list->ClickColumnTitle(2);  // by size: C.DOC 5, b.doc 1,000, c.doc 2,000
    SelectRows(list, {});
    EXPECT_TRUE(Route(ID_LIST_EXPORT_CLIPBOARD));
    EXPECT_EQ(Clipboard(), "\\Docs\\C.DOC\r\n\\Docs\\b.doc\r\n\\Docs\\c.doc\r\n");
    // Row numbers follow the new sorting: rows 0 and 2 are now C.DOC and c.doc, where the same
    // numbers meant b.doc and C.DOC before the click.
    SelectRows(list, {2, 0});
    EXPECT_TRUE(Route(ID_LIST_EXPORT_CLIPBOARD));
    EXPECT_EQ(Clipboard(), "\\Docs\\C.DOC\r\n\\Docs\\c.doc\r\n");
    // The exports of the tree read the catalog, not the view: stored order.
    EXPECT_TRUE(Route(ID_MAIN_FILELIST_CLIPBOARD));
    EXPECT_EQ(Clipboard(), "\\Docs\\b.doc\r\n\\Docs\\c.doc\r\n\\Docs\\C.DOC\r\n\\Docs\\Old\\d.doc\r\n");
}

TEST_F(ViewCommandTest, ExportsToAFileAskForThePathAndReport)
{
    SelectFolder({"Docs"});
    // An empty answer from the save prompt stands for a cancelled dialog. Route still returns
    // true, as the command was handled, and the pick count shows that the question was asked.
    m_prompts.m_strSaveAnswer.clear();  // cancelled: nothing written, nothing shown
    EXPECT_TRUE(Route(ID_MAIN_FILELIST_UTF16));
    EXPECT_EQ(m_prompts.m_nSavePicks, 1);
    EXPECT_TRUE(m_prompts.m_messages.empty());

    const std::string out = m_dir / "list.txt";
    m_prompts.m_strSaveAnswer = QString::fromStdString(out);
    EXPECT_TRUE(Route(ID_MAIN_FOLDERLIST_ANSI));
    EXPECT_EQ(ReadFileBytes(out), "Docs\r\nDocs\\Old\r\n");
    EXPECT_TRUE(Route(ID_MAIN_FILELIST_UTF16));
    const std::string bytes = ReadFileBytes(out);
    // The byte order mark FF FE, then the backslash that starts the first path as 5C 00. The
    // length is given because the fourth byte is zero, and a string built from the literal alone
    // would end before it.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE\\\0", 4));
    // One message for each of the two files written, and none for the cancelled export.
    EXPECT_EQ(m_prompts.Texts(), (QStringList{"エクスポートしました", "エクスポートしました"}));
    EXPECT_EQ(m_prompts.m_messages[0].m_pOwner, Frame().LeftView());

    // A folder that cannot hold the file: the failure, and no success message.
    m_prompts.m_strSaveAnswer = QString::fromStdString(m_dir / "no/such/dir/x.txt");
    Route(ID_TREE_FOLDERLIST_ANSI);
    // Stops the test here if the message is missing, since the next line reads the third entry.
    ASSERT_EQ(m_prompts.m_messages.size(), 3u);
    EXPECT_TRUE(m_prompts.m_messages[2].m_strText.startsWith("ファイルの生成に失敗しました: "));
}

TEST_F(ViewCommandTest, ExportAllHitsOnlyFromTheResultView)
{
    Frame().LeftView()->setFocus();
    Frame().UpdateCommandUI();
    // The third menu of the bar, which holds the export of all hits.
    QMenu* findMenu = Frame().Menu().Menus()[2];
    Frame().Menu().UpdateMenu(*findMenu);
    EXPECT_FALSE(Frame().Menu().MenuAction(ID_SEARCH_EXPORT_ALL)->isEnabled());

    Frame().SearchView()->setFocus();
    SetClipboard("before");
    // With the result view active, the command runs even without hits and answers with an error
    // message, leaving the clipboard alone.
    EXPECT_TRUE(Route(ID_SEARCH_EXPORT_ALL));  // no hits yet
    EXPECT_EQ(m_prompts.Texts(), QStringList{"検索結果が空です"});
    EXPECT_EQ(m_prompts.m_messages[0].m_strCaption, "エラー");
    EXPECT_EQ(m_prompts.m_messages[0].m_pOwner, &Frame());
    EXPECT_EQ(Clipboard(), "before");

    // Case counts here too, so C.DOC is no hit and three files remain.
    Search(u".doc");
    // The action still has the state of the last update pass, made while the tree was active.
    // Without a new pass it would stay disabled, and trigger does nothing on a disabled action.
    Frame().Menu().UpdateMenu(*findMenu);
    EXPECT_TRUE(Frame().Menu().MenuAction(ID_SEARCH_EXPORT_ALL)->isEnabled());
    Frame().Menu().MenuAction(ID_SEARCH_EXPORT_ALL)->trigger();
    EXPECT_EQ(Clipboard(), "\\Docs\\b.doc\r\n\\Docs\\c.doc\r\n\\Docs\\Old\\d.doc\r\n");
}

TEST_F(ViewCommandTest, ContextMenusGetTheUpdatePassOfTheirView)
{
    // The enabled states are read after UpdatePopupMenu, which sets them by the rules of the view
    // passed with the menu.
    std::unique_ptr<QMenu> tree = Frame().LeftView()->CreateContextMenu();
    Frame().UpdatePopupMenu(*tree, Frame().LeftView());
    auto states = States(*tree);
    EXPECT_TRUE(states[Id(ID_FIND)]);  // a tree is loaded
    for (uint32_t id : {ID_EDIT_COPY, ID_TREE_FILELIST_CLIPBOARD, ID_TREE_FILELIST_ANSI, ID_TREE_FILELIST_UTF16,
                        ID_TREE_FOLDERLIST_CLIPBOARD, ID_TREE_FOLDERLIST_ANSI, ID_TREE_FOLDERLIST_UTF16})
        EXPECT_FALSE(states[Id(id)]) << id;
    // The submenu's own title is greyed along with its items.
    EXPECT_FALSE(states["ファイル一覧のエクスポート(サブフォルダ含む)"]);
    SelectFolder({"Docs"});
    // The same menu gets a second pass after the selection, and States is read again because the
    // earlier map does not follow the actions.
    Frame().UpdatePopupMenu(*tree, Frame().LeftView());
    states = States(*tree);
    for (uint32_t id : {ID_EDIT_COPY, ID_TREE_FILELIST_CLIPBOARD, ID_TREE_FOLDERLIST_UTF16})
        EXPECT_TRUE(states[Id(id)]) << id;
    EXPECT_TRUE(states["フォルダ一覧のエクスポート"]);

    // The result view's menu, even while another view is active: its own rules.
    Frame().LeftView()->setFocus();
    std::unique_ptr<QMenu> hits = Frame().SearchView()->CreateContextMenu();
    Frame().UpdatePopupMenu(*hits, Frame().SearchView());
    states = States(*hits);
    // Jumping and copying need a selected hit, and there is none. The export of all hits is
    // enabled all the same, in line with the error message it gives for an empty result.
    EXPECT_FALSE(states[Id(ID_SEARCH_JUMP)]);
    EXPECT_FALSE(states[Id(ID_EDIT_COPY)]);
    EXPECT_TRUE(states["全検索結果をエクスポート(&X)"]);
    EXPECT_TRUE(states[Id(ID_SEARCH_EXPORT_ALL)]);

    std::unique_ptr<QMenu> files = Frame().ListView()->CreateContextMenu();
    Frame().UpdatePopupMenu(*files, Frame().ListView());
    states = States(*files);
    // No row of the file list is selected, so there is nothing to copy.
    EXPECT_FALSE(states[Id(ID_EDIT_COPY)]);
    EXPECT_TRUE(states[Id(ID_LIST_EXPORT_CLIPBOARD)]);  // Docs is the current folder

    // A popup item runs in its own view: the tree's copy, though the tree is not active.
    MenuBuilder::FindCommand(tree.get(), ID_EDIT_COPY)->trigger();
    EXPECT_EQ(Clipboard(), "\\Docs");
}

TEST_F(ViewCommandTest, RightClickLeavesTheTreeSelectionAlone)
{
    // The window is shown, the tree expanded and the pending events handled before the click, so
    // that visualRect gives the place where Music is really laid out.
    Frame().show();
    Frame().LeftView()->expandAll();
    SelectFolder({"Docs"});
    QApplication::processEvents();
    // Docs is row 0 under the top item and Music row 1.
    const QModelIndex music = Frame().LeftView()->model()->index(1, 0, Frame().LeftView()->model()->index(0, 0));
    // Only the press and the release are sent, with no context menu event, so this covers the
    // view's plain mouse handling.
    QTest::mousePress(Frame().LeftView()->viewport(), Qt::RightButton, {},
                      Frame().LeftView()->visualRect(music).center());
    QTest::mouseRelease(Frame().LeftView()->viewport(), Qt::RightButton, {},
                        Frame().LeftView()->visualRect(music).center());
    EXPECT_EQ(QString::fromStdU16String(Frame().LeftView()->SelectedFolder()->GetFullPath()), "\\Docs");
}

TEST_F(ViewCommandTest, PaneKeysMoveTheActiveView)
{
    Frame().show();
    Frame().LeftView()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(Frame().ActiveView(), Frame().LeftView());
    // F6 goes from the tree to the file list. Shift+F6 goes back to the tree and, once more, round
    // to the result view. Each key is sent to the view that should be active at that moment.
    QTest::keyClick(Frame().LeftView(), Qt::Key_F6);
    EXPECT_EQ(Frame().ActiveView(), Frame().ListView());
    QTest::keyClick(Frame().ListView(), Qt::Key_F6, Qt::ShiftModifier);
    QTest::keyClick(Frame().LeftView(), Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_EQ(Frame().ActiveView(), Frame().SearchView());
}
