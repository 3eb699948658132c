/*
 * Builds the main window's menu bar, tool bar and keyboard shortcuts, all of them keyed by command
 * id. A click or key goes out through m_route, and the window's routing decides whether and where
 * the command runs. State comes back the other way: m_update fills a CCmdUI for an id, and
 * MenuBuilder puts the result on the action. Menus are refreshed as they open, while the tool bar
 * depends on its owner calling UpdateToolBar. The check marks of the count display live in the
 * menu actions themselves, so the frame restores them with SetChecked and reads the mode back with
 * IsChecked.
 */
#include "MainMenu.h"

#include "CommandIds.h"
#include "MenuBuilder.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

using MenuBuilder::AddCommand;
using MenuBuilder::AddPopup;

// The frame creates this object before its path bar and views, which its routing uses, so neither
// callback may be called from here. The window is the parent of this object, the tool bar and the
// accelerators and deletes them; placing the tool bar is left to the frame.
CMainMenu::CMainMenu(QMainWindow& window, std::function<bool(uint32_t)> route, std::function<void(CCmdUI&)> update)
    : QObject(&window), m_route(std::move(route)), m_update(std::move(update))
{
    const auto run = [this](uint32_t id) { m_route(id); };
    QMenuBar* bar = window.menuBar();

    m_pFileMenu = bar->addMenu(QStringLiteral("ファイル(&F)"));
    // The key named after the tab is text for the menu's shortcut column; the accelerators below
    // do the work. A second action with the same shortcut would make the key ambiguous, and Qt
    // would trigger neither.
    AddCommand(m_pFileMenu, ID_FILE_OPEN, QStringLiteral("開く(&O)...\tCtrl+O"), run);
    AddCommand(m_pFileMenu, ID_FILE_COMPARE, QStringLiteral("カタログと比較(&D)..."), run);
    AddCommand(m_pFileMenu, ID_FILE_VERIFY, QStringLiteral("ディスクと照合(&V)..."), run);
    AddCommand(m_pFileMenu, ID_LIBRARY, QStringLiteral("ライブラリ(&L)...\tCtrl+L"), run);
    AddCommand(m_pFileMenu, ID_FILE_DUPLICATES, QStringLiteral("重複ファイル(&U)..."), run);
    m_pFileMenu->addSeparator();
    // Stands in until SetRecentFiles replaces it.
    m_recent.push_back(AddCommand(m_pFileMenu, ID_FILE_MRU_FILE1, QStringLiteral("最近使ったファイル"), run));
    // Kept as the anchor before which SetRecentFiles inserts, so that recent files stay above the
    // exit command.
    m_pRecentEnd = m_pFileMenu->addSeparator();
    AddCommand(m_pFileMenu, ID_APP_EXIT, QStringLiteral("アプリケーションの終了(&X)"), run);

    QMenu* edit = bar->addMenu(QStringLiteral("編集(&E)"));
    AddCommand(edit, ID_EDIT_COPY, QStringLiteral("ファイル/フォルダのパスをコピー(&C)\tCtrl+C"), run);
    QMenu* list = AddPopup(edit, QStringLiteral("ファイル一覧をエクスポート(&X)"));
    AddCommand(list, ID_LIST_EXPORT_CLIPBOARD, QStringLiteral("クリップボードへ"), run);
    QMenu* files = AddPopup(edit, QStringLiteral("ファイル一覧をエクスポート(サブフォルダ含む)"));
    AddCommand(files, ID_MAIN_FILELIST_CLIPBOARD, QStringLiteral("クリップボードにコピー"), run);
    AddCommand(files, ID_MAIN_FILELIST_ANSI, QStringLiteral("ファイル出力(ANSI)"), run);
    AddCommand(files, ID_MAIN_FILELIST_UTF16, QStringLiteral("ファイル出力(UTF-16 LE)"), run);
    QMenu* folders = AddPopup(edit, QStringLiteral("フォルダ一覧をエクスポート"));
    AddCommand(folders, ID_MAIN_FOLDERLIST_CLIPBOARD, QStringLiteral("クリップボードにコピー"), run);
    AddCommand(folders, ID_MAIN_FOLDERLIST_ANSI, QStringLiteral("ファイル出力(ANSI)"), run);
    AddCommand(folders, ID_MAIN_FOLDERLIST_UTF16, QStringLiteral("ファイル出力(UTF-16 LE)"), run);
    AddCommand(edit, ID_FIND_COPIES, QStringLiteral("コピーを調べる(&K)..."), run);
    QMenu* counts = AddPopup(edit, QStringLiteral("ファイル数、サイズを表示"));
    for (QAction* a : {AddCommand(counts, ID_COUNTS_WITH_SUBFOLDERS, QStringLiteral("サブフォルダを含む"), run),
                       AddCommand(counts, ID_COUNTS_WITHOUT_SUBFOLDERS, QStringLiteral("サブフォルダを含まない"), run)})
        a->setCheckable(true);  // the frame puts back the mark of the last session

    QMenu* view = bar->addMenu(QStringLiteral("表示(&V)"));
    AddCommand(view, ID_VIEW_SPACE_MAP, QStringLiteral("容量マップ(&M)\tCtrl+M"), run)->setCheckable(true);

    QMenu* find = bar->addMenu(QStringLiteral("検索(&S)"));  // F is ファイル's
    AddCommand(find, ID_FIND, QStringLiteral("検索(&F)\tCtrl+F"), run);
    QMenu* all = AddPopup(find, QStringLiteral("全検索結果をエクスポート(&X)"));
    AddCommand(all, ID_SEARCH_EXPORT_ALL, QStringLiteral("クリップボードへ"), run);

    QMenu* help = bar->addMenu(QStringLiteral("ヘルプ(&H)"));
    AddCommand(help, ID_APP_ABOUT, QStringLiteral("Quorrinについて(&A)..."), run);

    m_menus = {m_pFileMenu, edit, find, help, view};  // the bar's order but for 表示, added later
    for (QMenu* menu : m_menus)
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenu(*menu); });
    // Submenus get the pass of their parent, which runs first; run it again as they open
    // so a state that changed meanwhile is not stale.
    for (QMenu* sub : {list, files, folders, counts, all})
        connect(sub, &QMenu::aboutToShow, this, [this, sub] { UpdateMenu(*sub); });

    // Tool bar 128: Open, separator, Search, the space map, separator, About.
    m_pToolBar = new QToolBar(QStringLiteral("ツール バー"), &window);
    m_pToolBar->setObjectName(QStringLiteral("ToolBar"));
    m_pToolBar->setIconSize(QSize(16, 15));
    QStyle* style = QApplication::style();
    // An id of 0 stands for a separator.
    const struct {
        uint32_t m_nId;
        QStyle::StandardPixmap m_icon;
    } buttons[] = {
        {ID_FILE_OPEN, QStyle::SP_DialogOpenButton}, {0, {}}, {ID_FIND, QStyle::SP_FileDialogContentsView},
        {ID_VIEW_SPACE_MAP, QStyle::SP_DriveHDIcon}, {0, {}}, {ID_APP_ABOUT, QStyle::SP_MessageBoxInformation}};
    for (const auto& b : buttons) {
        if (b.m_nId == 0) {
            m_pToolBar->addSeparator();
            continue;
        }
        // The prompt holds two parts split by a line feed: "Opens a file\nOpen" would give the
        // status tip "Opens a file" and the button text and tool tip "Open". Without a line feed
        // the text and tool tip are empty.
        const QString prompt = QString::fromStdU16String(std::u16string(CommandPrompt(b.m_nId)));
        QAction* action = m_pToolBar->addAction(style->standardIcon(b.m_icon), prompt.section(QLatin1Char('\n'), 1));
        // ToolBarAction and UpdateToolBar find the command again through this value.
        action->setData(uint(b.m_nId));
        action->setStatusTip(prompt.section(QLatin1Char('\n'), 0, 0));
        action->setToolTip(prompt.section(QLatin1Char('\n'), 1));
        // Copied for the lambda, which outlives the local button table.
        const uint32_t id = b.m_nId;
        connect(action, &QAction::triggered, this, [this, id] { m_route(id); });
    }

    // Accelerator table 128, in its order.
    AddAccelerator(window, ID_EDIT_COPY, {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    // Paste, like cut below, has no menu entry; the key alone reaches it.
    AddAccelerator(window, ID_EDIT_PASTE,
                   {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)});
    AddAccelerator(window, ID_FILE_OPEN, {QKeySequence(Qt::CTRL | Qt::Key_O)});
    AddAccelerator(window, ID_FIND, {QKeySequence(Qt::CTRL | Qt::Key_F)});
    AddAccelerator(window, ID_LIBRARY, {QKeySequence(Qt::CTRL | Qt::Key_L)});
    AddAccelerator(window, ID_VIEW_SPACE_MAP, {QKeySequence(Qt::CTRL | Qt::Key_M)});
    AddAccelerator(window, ID_NEXT_PANE, {QKeySequence(Qt::Key_F6)});
    AddAccelerator(window, ID_PREV_PANE, {QKeySequence(Qt::SHIFT | Qt::Key_F6)});
    AddAccelerator(window, ID_EDIT_CUT, {QKeySequence(Qt::CTRL | Qt::Key_X)});
    // Qt tells the main Return key from the keypad's Enter, so both are listed.
    AddAccelerator(window, ID_JUMP, {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
}

QAction* CMainMenu::AddAccelerator(QMainWindow& window, uint32_t id, const QList<QKeySequence>& keys)
{
    // Always enabled: whether the command runs is the routing's decision at the moment of
    // the key, so a state left over from the last update pass never lets a greyed
    // command through or swallows an enabled one.
    auto* action = new QAction(&window);
    action->setData(uint(id));
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only while its action belongs to a widget; these actions are in no menu, so
    // the window holds them.
    window.addAction(action);
    connect(action, &QAction::triggered, this, [this, id] { m_route(id); });
    m_accelerators.push_back(action);
    return action;
}

// The count display commands sit in a submenu, so the search has to reach into popups for
// IsChecked and SetChecked to work. Null when no menu has the id.
QAction* CMainMenu::MenuAction(uint32_t id) const
{
    for (QMenu* menu : m_menus)
        if (QAction* action = MenuBuilder::FindCommand(menu, id))
            return action;
    return nullptr;
}

QAction* CMainMenu::ToolBarAction(uint32_t id) const
{
    for (QAction* action : m_pToolBar->actions())
        if (!action->isSeparator() && action->data().toUInt() == id)
            return action;
    return nullptr;
}

// Ids follow the list's order: the third text gets ID_FILE_MRU_FILE1 + 2. No limit is applied
// here, and the frame greys only RECENT_FILE_COUNT such ids while busy, so the caller must not
// pass more texts than that.
void CMainMenu::SetRecentFiles(const QStringList& texts)
{
    for (QAction* action : m_recent) {
        m_pFileMenu->removeAction(action);
        // Deleted later because the call may come from this very action's triggered signal, when
        // opening a recent file changes the list.
        action->deleteLater();
    }
    m_recent.clear();
    const auto run = [this](uint32_t id) { m_route(id); };
    auto add = [&](uint32_t id, const QString& text) {
        QAction* action = MenuBuilder::AddCommand(m_pFileMenu, id, text, run);
        // AddCommand appends, which would put the entry below the exit command. Taking it out does
        // not delete it, and inserting each one before the same separator keeps the order: A, then
        // B, then the separator.
        m_pFileMenu->removeAction(action);
        m_pFileMenu->insertAction(m_pRecentEnd, action);
        m_recent.push_back(action);
    };
    // An empty list still shows one entry, under the first id, so the update pass can set its
    // state.
    if (texts.isEmpty())
        add(ID_FILE_MRU_FILE1, QStringLiteral("最近使ったファイル"));
    for (int i = 0; i < texts.size(); ++i)
        add(ID_FILE_MRU_FILE1 + uint32_t(i), texts[i]);
}

// An unknown id counts as unchecked.
bool CMainMenu::IsChecked(uint32_t id) const
{
    const QAction* action = MenuAction(id);
    return action && action->isChecked();
}

// Setting the mark emits toggled but not triggered, so it does not act as a click. An unknown id
// is ignored.
void CMainMenu::SetChecked(uint32_t id, bool checked)
{
    if (QAction* action = MenuAction(id))
        action->setChecked(checked);
}

void CMainMenu::UpdateMenu(QMenu& menu) { MenuBuilder::UpdateMenu(menu, m_update); }

// The frame calls this from a 200 ms timer and after each routed command, so the update callback
// has to stay cheap.
void CMainMenu::UpdateToolBar()
{
    for (QAction* action : m_pToolBar->actions()) {
        if (action->isSeparator())
            continue;
        // A fresh CCmdUI for each button, so that no state carries over from the one before.
        CCmdUI ui(action->data().toUInt());
        m_update(ui);
        MenuBuilder::Apply(action, ui);
    }
}
