/*
 * Shows the catalog's folders as a tree and keeps the document's current folder in step with the
 * selected item. Hints from the document enter through OnUpdate, which fills or relabels the tree
 * or jumps to a folder; the user's selection leaves through OnSelChanged, which tells the other
 * views. m_bSelecting mutes that way out while the model is being reset. Copy, export and open
 * commands all start from SelectedFolder. The model points into the document's tree, so
 * OnLoadStarting has to empty it before a load replaces that tree.
 */
#include "LeftView.h"

#include "CommandIds.h"
#include "CopyTextToClipboard.h"
#include "FolderInfo.h"
#include "FolderTreeModel.h"
#include "MenuBuilder.h"
#include "OpenOnDisk.h"
#include "QuorrinDoc.h"
#include "SearchResult.h"
#include "ViewFrame.h"
#include "ViewerPrompts.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace {
QString Text(std::u16string_view text) { return QString::fromStdU16String(std::u16string(text)); }
}  // namespace

CLeftView::CLeftView(CQuorrinDoc& doc, IViewFrame& frame, IViewerPrompts& prompts, IClipboard& clipboard,
                     QWidget* parent)
    : QTreeView(parent), m_doc(doc), m_frame(frame), m_prompts(prompts), m_clipboard(clipboard),
      m_pModel(new CFolderTreeModel(this))
{
    setObjectName(QStringLiteral("LeftView"));
    setHeaderHidden(true);
    setRootIsDecorated(true);
    // Lets the tree view use one row's height for all rows instead of measuring each, which
    // matters for very large trees.
    setUniformRowHeights(true);
    // The one column is as wide as its widest shown label, so long names, deep folders and
    // counts scroll sideways instead of being cut off.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Measured from the rows on screen only: a tree of a million folders is not read for it.
    header()->setResizeContentsPrecision(0);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setModel(m_pModel);
    // Connected after setModel, because setModel gives the view a new selection model and a
    // connection to the earlier one would be lost.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OnSelChanged(); });
    m_doc.AddView(this);

    // Only the enabled state is decided here; this view registers no action for ID_FIND.
    OnUpdateCommand(ID_FIND, [this](CCmdUI& ui) { ui.Enable(m_doc.GetState() == CQuorrinDoc::State::ready); });
    OnCommand(ID_EDIT_COPY, [this] { OnCopyPath(); });
    // The real folder, and the one that holds it, while the catalog's disk is connected.
    OnCommand(ID_OPEN_ON_DISK, [this] { OpenSelectedOnDisk(false); });
    OnUpdateCommand(ID_OPEN_ON_DISK, [this](CCmdUI& ui) { ui.Enable(SelectedOnDisk(false).has_value()); });
    OnCommand(ID_OPEN_FOLDER_ON_DISK, [this] { OpenSelectedOnDisk(true); });
    OnUpdateCommand(ID_OPEN_FOLDER_ON_DISK, [this](CCmdUI& ui) { ui.Enable(SelectedOnDisk(true).has_value()); });
    OnUpdateCommand(ID_EDIT_COPY, [this](CCmdUI& ui) { ui.Enable(m_pModel->Root() && HasSelection()); });
    OnCommand(ID_TREE_FILELIST_CLIPBOARD, [this] { OnCopyFileList(); });
    OnCommand(ID_TREE_FILELIST_ANSI, [this] { ExportFileListToFile(ExportEncoding::ansi); });
    OnCommand(ID_TREE_FILELIST_UTF16, [this] { ExportFileListToFile(ExportEncoding::utf16le); });
    OnCommand(ID_TREE_FOLDERLIST_CLIPBOARD, [this] { OnCopyFolderList(); });
    OnCommand(ID_TREE_FOLDERLIST_ANSI, [this] { ExportFolderListToFile(ExportEncoding::ansi); });
    OnCommand(ID_TREE_FOLDERLIST_UTF16, [this] { ExportFolderListToFile(ExportEncoding::utf16le); });
    for (uint32_t id : {ID_TREE_FILELIST_CLIPBOARD, ID_TREE_FILELIST_ANSI, ID_TREE_FILELIST_UTF16,
                        ID_TREE_FOLDERLIST_CLIPBOARD, ID_TREE_FOLDERLIST_ANSI, ID_TREE_FOLDERLIST_UTF16})
        OnUpdateCommand(id, [this](CCmdUI& ui) { UpdateIfSelected(ui); });
}

CLeftView::~CLeftView() { m_doc.RemoveView(this); }

void CLeftView::OnInitialUpdate()
{
    OnUpdate(nullptr, UpdateHint::HINT_REFRESH_ALL, nullptr);
    // Refresh returns early when the document has no tree, so the empty case is handled here.
    // IsLoading is asked first, so the root is not read while a load is replacing it.
    if (!m_doc.IsLoading() && !m_doc.m_pRootFolder)
        m_pModel->Clear();
}

void CLeftView::OnLoadStarting()
{
    // The load thread deletes the tree: no item may keep pointing into it.
    m_bSelecting = true;
    // The flag around this call keeps a selection change raised by the reset from writing to the
    // document and notifying the other views.
    m_pModel->Clear();
    m_bSelecting = false;
}

void CLeftView::OnUpdate(IDocumentView*, UpdateHint hint, CObject* hintObject)
{
    // During a load the document's tree is in flux, so hints that arrive then are dropped, not
    // kept for later.
    if (m_doc.IsLoading())
        return;
    switch (hint) {
    case UpdateHint::HINT_REFRESH_ALL:
        Refresh();
        break;
    case UpdateHint::HINT_JUMP_TO:
        // The cast gives null for a missing hint object or one of another type, and the jump is
        // then skipped.
        if (auto* target = dynamic_cast<CSearchResult*>(hintObject))
            JumpTo(target->m_pFolder);
        break;
    // HINT_FOLDER_SELECTED, which this view sends itself, ends here and changes nothing in the
    // tree.
    default:
        break;
    }
}

CountDisplayMode CLeftView::CountMode()
{
    const std::optional<CountDisplayMode> mode = m_frame.GetCountDisplayMode();
    // Without a mode from the frame the user is told, and the labels fall back to showing no
    // counts, so callers get a usable value either way.
    if (!mode) {
        m_prompts.MessageBox(this, Text(APP_TITLE), QStringLiteral("メニューが取得できません"),
                             IViewerPrompts::Icon::ICON_NONE);
        return CountDisplayMode::off;
    }
    return *mode;
}

void CLeftView::Refresh()
{
    if (!m_doc.m_pRootFolder)
        return;
    // The tree shown already: only the labels change (the count display), and the user's
    // expanded folders and selection stay.
    if (m_pModel->Root() == m_doc.m_pRootFolder.get()) {
        m_pModel->SetCountMode(CountMode());
        return;
    }
    m_bSelecting = true;
    // A different root address means another tree, so the model is reset. Expansion and selection
    // are lost with it, and the flag keeps that from being reported as a choice of the user.
    m_pModel->SetRoot(m_doc.m_pRootFolder.get(), m_doc.m_strFileName, CountMode());
    m_bSelecting = false;
}

QModelIndex CLeftView::FindFolderItem(CFolderInfo* parent, CFolderInfo* folder) const
{
    // The caller's parent must match the record's own; for the top folder both are null.
    if (!m_pModel->Root() || !folder || folder->m_parent != parent)
        return {};
    // The item exists only when the folder belongs to the tree shown.
    const CFolderInfo* top = folder;
    // Climbs to the folder without a parent, at a cost of one step per level. Comparing that top
    // with the shown root keeps the precondition of IndexOf, which accepts only folders of the
    // shown tree.
    while (top->m_parent)
        top = top->m_parent;
    if (top != m_pModel->Root())
        return {};
    return m_pModel->IndexOf(folder);
}

void CLeftView::JumpTo(CFolderInfo* folder)
{
    if (!m_pModel->Root()) {
        m_prompts.MessageBox(this, Text(APP_TITLE), QStringLiteral("ファイルをロードしてください"),
                             IViewerPrompts::Icon::ICON_NONE);
        return;
    }
    // A null folder and one outside the shown tree both give an invalid index, and so the same
    // message.
    const QModelIndex item = folder ? FindFolderItem(folder->m_parent, folder) : QModelIndex();
    if (!item.isValid()) {
        m_prompts.MessageBox(this, Text(APP_TITLE), QStringLiteral("フォルダが見つかりませんでした"),
                             IViewerPrompts::Icon::ICON_NONE);
        return;
    }
    setFocus(Qt::OtherFocusReason);
    // Opens every ancestor but not the folder itself: for a\b\c the loop expands b, then a, then
    // the top item.
    for (QModelIndex up = item.parent(); up.isValid(); up = up.parent())
        expand(up);
    // Selecting runs OnSelChanged at once, so the file list shows the folder before it
    // handles the same hint.
    selectionModel()->setCurrentIndex(item, QItemSelectionModel::ClearAndSelect);
    // Comes after the ancestors are expanded, since a row inside a collapsed folder has no place
    // to scroll to.
    scrollTo(item);
}

CFolderInfo* CLeftView::SelectedFolder() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    // Single selection over one column gives at most one index, so the front one is the whole
    // selection.
    return selected.isEmpty() ? nullptr : m_pModel->FolderAt(selected.front());
}

bool CLeftView::HasSelection() const { return SelectedFolder() != nullptr; }

void CLeftView::UpdateIfSelected(CCmdUI& ui) const { ui.Enable(HasSelection()); }

void CLeftView::OnSelChanged()
{
    if (m_bSelecting || m_doc.IsLoading())
        return;
    CFolderInfo* folder = SelectedFolder();
    // Set before the views are told, so a view that reads the current folder while handling the
    // hint sees the new one. It becomes null when the selection is emptied.
    m_doc.m_pCurrentFolder = folder;
    // Lives on the stack for the length of the call below, so a view must not keep its address.
    CFolderSelectedHint hint(folder);
    m_doc.UpdateAllViews(this, UpdateHint::HINT_FOLDER_SELECTED, &hint);
}

void CLeftView::OnCopyPath()
{
    if (CFolderInfo* folder = SelectedFolder())
        CopyTextToClipboard(m_clipboard, m_prompts, folder->GetFullPath());
}

void CLeftView::OnCopyFileList()
{
    if (CFolderInfo* folder = SelectedFolder()) {
        std::u16string text;
        BuildFileList(*folder, text);
        CopyTextToClipboard(m_clipboard, m_prompts, text);
    }
}

void CLeftView::OnCopyFolderList()
{
    if (CFolderInfo* folder = SelectedFolder()) {
        std::u16string text;
        // The mode is read at the moment of copying, so the list's counts follow the display
        // setting then in force.
        BuildFolderList({}, *folder, CountMode(), text);
        CopyTextToClipboard(m_clipboard, m_prompts, text);
    }
}

void CLeftView::ExportFileListToFile(ExportEncoding encoding)
{
    CFolderInfo* folder = SelectedFolder();
    QString path;
    // The order matters: without a selected folder the save dialog never opens, and a cancelled
    // dialog ends the export before anything is written.
    if (!folder || !m_prompts.PickSaveFile(m_frame.MainWindow(), path))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The leading :: picks the free function that does the export; without it the name would find
    // this method.
    const CExportReport report = ::ExportFileListToFile(path.toStdString(), *folder, encoding, {m_doc.m_strLoadPath});
    m_prompts.MessageBox(this, Text(APP_TITLE), QString::fromStdU16String(report.m_strMessage),
                         IViewerPrompts::Icon::ICON_NONE);
    QApplication::restoreOverrideCursor();
}

void CLeftView::ExportFolderListToFile(ExportEncoding encoding)
{
    CFolderInfo* folder = SelectedFolder();
    QString path;
    if (!folder || !m_prompts.PickSaveFile(m_frame.MainWindow(), path))
        return;
    // Read before the wait cursor is set, because CountMode may open a message the user has to
    // close.
    const CountDisplayMode mode = CountMode();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const CExportReport report =
        ::ExportFolderListToFile(path.toStdString(), *folder, mode, encoding, {m_doc.m_strLoadPath});
    m_prompts.MessageBox(this, Text(APP_TITLE), QString::fromStdU16String(report.m_strMessage),
                         IViewerPrompts::Icon::ICON_NONE);
    QApplication::restoreOverrideCursor();
}

std::optional<std::string> CLeftView::SelectedOnDisk(bool holder) const
{
    const CFolderInfo* folder = SelectedFolder();
    // With holder set, \a\b becomes \a. The top folder becomes null, which gives no path and so
    // greys ID_OPEN_FOLDER_ON_DISK.
    if (folder && holder)
        folder = folder->m_parent;  // the top folder's holder is no folder of the catalog
    if (!folder)
        return std::nullopt;
    return RealPathOnDisk(m_doc.m_strLoadPath, folder->GetFullPath());
}

void CLeftView::OpenSelectedOnDisk(bool holder)
{
    // The path is looked up again here rather than remembered from the menu update, as the disk
    // may have gone in between.
    if (const std::optional<std::string> path = SelectedOnDisk(holder))
        OpenOnDisk(*path, m_prompts, this);
}

std::unique_ptr<QMenu> CLeftView::CreateContextMenu()
{
    auto menu = std::make_unique<QMenu>(QStringLiteral("Tree"));
    // Choices go through the frame with this view as the starting point, not straight to a handler
    // here; ID_FIND_COPIES, for one, has none in this view.
    const auto run = [this](uint32_t id) { m_frame.RouteCommandFrom(this, id); };
    MenuBuilder::AddCommand(menu.get(), ID_OPEN_ON_DISK, QStringLiteral("開く(&O)"), run);
    MenuBuilder::AddCommand(menu.get(), ID_OPEN_FOLDER_ON_DISK, QStringLiteral("フォルダを開く(&H)"), run);
    menu->addSeparator();
    MenuBuilder::AddCommand(menu.get(), ID_FIND, QStringLiteral("検索(&F)\tCtrl+F"), run);
    MenuBuilder::AddCommand(menu.get(), ID_EDIT_COPY, QStringLiteral("パスのコピー(&C)\tCtrl+C"), run);
    MenuBuilder::AddCommand(menu.get(), ID_FIND_COPIES, QStringLiteral("コピーを調べる(&K)..."), run);
    QMenu* files = MenuBuilder::AddPopup(menu.get(), QStringLiteral("ファイル一覧のエクスポート(サブフォルダ含む)"));
    MenuBuilder::AddCommand(files, ID_TREE_FILELIST_CLIPBOARD, QStringLiteral("クリップボードにコピー"), run);
    MenuBuilder::AddCommand(files, ID_TREE_FILELIST_ANSI, QStringLiteral("ファイル出力(ANSI)"), run);
    MenuBuilder::AddCommand(files, ID_TREE_FILELIST_UTF16, QStringLiteral("ファイル出力(UTF16-LE)"), run);
    QMenu* folders = MenuBuilder::AddPopup(menu.get(), QStringLiteral("フォルダ一覧のエクスポート"));
    MenuBuilder::AddCommand(folders, ID_TREE_FOLDERLIST_CLIPBOARD, QStringLiteral("クリップボードにコピー"), run);
    MenuBuilder::AddCommand(folders, ID_TREE_FOLDERLIST_ANSI, QStringLiteral("ファイル出力(ANSI)"), run);
    MenuBuilder::AddCommand(folders, ID_TREE_FOLDERLIST_UTF16, QStringLiteral("ファイル出力(UTF-16 LE)"), run);
    return menu;
}

void CLeftView::contextMenuEvent(QContextMenuEvent* event)
{
    // A right click acts on the folder under the mouse, as everywhere on the desktop: it
    // becomes the selected folder first. The menu key keeps acting on the selected one.
    if (event->reason() == QContextMenuEvent::Mouse) {
        // indexAt expects viewport coordinates, while the event carries the screen position that
        // exec needs below.
        const QModelIndex under = indexAt(viewport()->mapFromGlobal(event->globalPos()));
        // A click on empty space leaves the selection as it was, and so does one on the item that
        // is already current.
        if (under.isValid() && under != currentIndex())
            selectionModel()->setCurrentIndex(under, QItemSelectionModel::ClearAndSelect);
    }
    std::unique_ptr<QMenu> menu = CreateContextMenu();
    // Done after the selection has moved, so the items are enabled or greyed for the folder that
    // was clicked.
    m_frame.UpdatePopupMenu(*menu, this);
    // Blocks until the menu is closed; the menu is destroyed when this method returns.
    menu->exec(event->globalPos());
}

void CLeftView::mousePressEvent(QMouseEvent* event)
{
    // A right click selects through the context menu's event, which knows the item.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void CLeftView::keyPressEvent(QKeyEvent* event)
{
    // Checked before the tree view sees the key, so its own handling of that key does not run as
    // well.
    if (IsParentFolderKey(event)) {
        event->accept();
        GoToParent();
        return;
    }
    // Only keys that neither check has taken, such as the plain arrows, reach the tree view.
    if (!RouteCopyKey(event, m_frame, this))
        QTreeView::keyPressEvent(event);
}

void CLeftView::GoToParent()
{
    // Nothing moves while a search walks the tree; the top folder has no parent.
    const QModelIndex up = currentIndex().parent();
    // With no current item the parent index is invalid too, so an empty tree also ends here.
    if (m_doc.GetState() != CQuorrinDoc::State::ready || !up.isValid())
        return;
    // Runs OnSelChanged like a click would, so the document and the other views follow the move.
    selectionModel()->setCurrentIndex(up, QItemSelectionModel::ClearAndSelect);
    scrollTo(up);
}
