/*
 * Keeps a file list in step with the document's current folder and runs the commands on its rows.
 * Document updates arrive in OnUpdate and go to Refill, which hands the folder to the model and,
 * for a jump, selects the matching files. Menu items and keys go the other way: they are routed
 * through the frame by command id to the handlers registered in the constructor. Those handlers
 * take the folder from the document and the files from the model, so row numbers must pass through
 * the model before they mean a record.
 */
#include "FileListView.h"

#include "CaseFold.h"
#include "CommandIds.h"
#include "CopyTextToClipboard.h"
#include "FileListModel.h"
#include "FolderInfo.h"
#include "ListExport.h"
#include "MenuBuilder.h"
#include "OpenOnDisk.h"
#include "QuorrinDoc.h"
#include "SearchResult.h"
#include "ViewFrame.h"
#include "ViewerPrompts.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>
#include <vector>

CQuorrinView::CQuorrinView(CQuorrinDoc& doc, IViewFrame& frame, IViewerPrompts& prompts, IClipboard& clipboard,
                           QWidget* parent)
    : CReportListView(QStringLiteral("ListView"), parent), m_doc(doc), m_frame(frame), m_prompts(prompts),
      m_clipboard(clipboard), m_pModel(new CFileListModel(this))
{
    setObjectName(QStringLiteral("QuorrinView"));
    setModel(m_pModel);
    // Paired with RemoveView in the destructor; between the two the document may call this view at
    // any time.
    m_doc.AddView(this);

    OnCommand(ID_EDIT_COPY, [this] { OnCopyPath(); });
    OnUpdateCommand(ID_EDIT_COPY, [this](CCmdUI& ui) { ui.Enable(FirstSelectedRow() >= 0); });
    OnCommand(ID_LIST_EXPORT_CLIPBOARD, [this] { OnExportClipboard(); });
    // The real file, and the folder that holds it, while the catalog's disk is connected.
    OnCommand(ID_OPEN_ON_DISK, [this] { OpenSelectedOnDisk(false); });
    // Enabling resolves the real path in full, so the item is active just when OpenSelectedOnDisk
    // would find something to open.
    OnUpdateCommand(ID_OPEN_ON_DISK, [this](CCmdUI& ui) { ui.Enable(SelectedOnDisk(false).has_value()); });
    OnCommand(ID_OPEN_FOLDER_ON_DISK, [this] { OpenSelectedOnDisk(true); });
    OnUpdateCommand(ID_OPEN_FOLDER_ON_DISK, [this](CCmdUI& ui) { ui.Enable(SelectedOnDisk(true).has_value()); });
    OnUpdateCommand(ID_LIST_EXPORT_CLIPBOARD, [this](CCmdUI& ui) { ui.Enable(m_doc.m_pCurrentFolder != nullptr); });
}

CQuorrinView::~CQuorrinView() { m_doc.RemoveView(this); }

void CQuorrinView::OnInitialUpdate()
{
    OnUpdate(nullptr, UpdateHint::HINT_REFRESH_ALL, nullptr);
    // Also during a load: the columns exist from the first initial update on.
    CreateColumns();
}

// The model holds a bare pointer into the document's tree, so it lets go before the load replaces
// that tree. Refill does nothing while loading, which keeps the list empty until an update after
// it.
void CQuorrinView::OnLoadStarting() { m_pModel->Clear(); }

void CQuorrinView::OnUpdate(IDocumentView*, UpdateHint hint, CObject* hintObject)
{
    switch (hint) {
    case UpdateHint::HINT_REFRESH_ALL:
    case UpdateHint::HINT_FOLDER_SELECTED:
    case UpdateHint::HINT_JUMP_TO:
        Refill(hintObject);
        break;
    default:
        break;
    }
}

void CQuorrinView::Refill(CObject* hintObject)
{
    CFolderInfo* folder = m_doc.m_pCurrentFolder;
    // Returns before touching the model, so without a current folder the list keeps what it
    // showed.
    if (!folder || m_doc.IsLoading())
        return;
    m_pModel->SetFolder(folder);
    // A null hint or one of another class gives null here, and a result for a folder has no
    // m_pItem. Both only refill the list and select nothing.
    const auto* target = dynamic_cast<CSearchResult*>(hintObject);
    if (!target || !target->m_pItem)
        return;
    const std::u16string_view name = target->m_pItem->m_findData.cFileName();
    // Rows follow the model's order, which may be sorted; the last matching row goes to the top.
    QItemSelection selection;
    // Holds the lowest matching row on screen, not the last stored index: if stored files 0 and 4
    // match and are shown in rows 7 and 2, it ends as 7.
    int matched = -1;
    for (size_t i = 0; i < folder->m_files.size(); ++i) {
        if (!EqualsNoCase(folder->m_files[i].m_findData.cFileName(), name))
            continue;
        const int row = m_pModel->RowOfStored(i);
        // Columns 0 to 2 are the whole row, so each match is selected across all three columns.
        selection.select(m_pModel->index(row, 0), m_pModel->index(row, 2));
        matched = std::max(matched, row);
    }
    if (matched < 0)
        return;
    // NoUpdate moves the current index without changing the selection; the next call then replaces
    // the old selection with all the matches at once.
    selectionModel()->setCurrentIndex(m_pModel->index(matched, 0), QItemSelectionModel::NoUpdate);
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    scrollTo(m_pModel->index(matched, 0), QAbstractItemView::PositionAtTop);
}

void CQuorrinView::OnCopyPath()
{
    if (m_doc.m_pCurrentFolder && FirstSelectedRow() >= 0)
        CopyTextToClipboard(m_clipboard, m_prompts, SelectedPathsText());
}

void CQuorrinView::OnExportClipboard()
{
    CFolderInfo* folder = m_doc.m_pCurrentFolder;
    if (!folder)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Several selected rows are the list the user means; otherwise the whole folder.
    std::vector<int> selected = SelectedRows();
    std::vector<const CFileInfo*> rows;
    // A single selected row counts as no choice: with one row or none the whole folder is
    // exported, with two or more only those rows. Either way the rows come in the order FileAt
    // gives them, so a sorted list is exported as sorted.
    if (selected.size() > 1) {
        for (int row : selected)
            rows.push_back(m_pModel->FileAt(row));
    } else {
        rows.reserve(size_t(m_pModel->rowCount()));
        for (int i = 0; i < m_pModel->rowCount(); ++i)
            rows.push_back(m_pModel->FileAt(i));
    }
    const std::u16string text = BuildCurrentFolderFileList(rows, *folder);
    CopyTextToClipboard(m_clipboard, m_prompts, text);
    // Override cursors are stacked, so this must match the one set above; a return added between
    // them would leave the wait cursor on.
    QApplication::restoreOverrideCursor();
}

std::optional<std::string> CQuorrinView::SelectedOnDisk(bool holder) const
{
    // A row is needed even when only the holding folder is wanted. For b.txt in C:\A the path is
    // C:\A\b.txt, or C:\A with holder set.
    const int row = FirstSelectedRow();
    if (!m_doc.m_pCurrentFolder || row < 0)
        return std::nullopt;
    std::u16string path = m_doc.m_pCurrentFolder->GetFullPath();
    if (!holder)
        path += u'\\' + std::u16string(m_pModel->FileAt(row)->m_findData.cFileName());
    return RealPathOnDisk(m_doc.m_strLoadPath, path);
}

void CQuorrinView::OpenSelectedOnDisk(bool holder)
{
    // Looks the path up again when the command runs, since the disk may have gone after the menu
    // item was enabled.
    if (const std::optional<std::string> path = SelectedOnDisk(holder))
        OpenOnDisk(*path, m_prompts, this);
}

std::unique_ptr<QMenu> CQuorrinView::CreateContextMenu()
{
    auto menu = std::make_unique<QMenu>(QStringLiteral("File"));
    // Captures this view, so the menu must not outlive it. Going through the frame makes a menu
    // item run the same handler as the command from elsewhere.
    const auto run = [this](uint32_t id) { m_frame.RouteCommandFrom(this, id); };
    MenuBuilder::AddCommand(menu.get(), ID_OPEN_ON_DISK, QStringLiteral("開く(&O)"), run);
    MenuBuilder::AddCommand(menu.get(), ID_OPEN_FOLDER_ON_DISK, QStringLiteral("フォルダを開く(&F)"), run);
    menu->addSeparator();
    MenuBuilder::AddCommand(menu.get(), ID_EDIT_COPY, QStringLiteral("ファイルのパスをコピー(&C)\tCtrl+C"), run);
    QMenu* sub = MenuBuilder::AddPopup(menu.get(), QStringLiteral("フォルダ内のファイル一覧をエクスポート(&X)"));
    MenuBuilder::AddCommand(sub, ID_LIST_EXPORT_CLIPBOARD, QStringLiteral("クリップボードへ"), run);
    AddRestoreOrderItem(menu.get());
    return menu;
}

void CQuorrinView::contextMenuEvent(QContextMenuEvent* event)
{
    // Only a mouse click picks the row under the pointer; a menu opened by key keeps the selection
    // as it is.
    if (event->reason() == QContextMenuEvent::Mouse)
        SelectRowForContextMenu(event->pos());
    std::unique_ptr<QMenu> menu = CreateContextMenu();
    // Must come before exec, as CreateContextMenu sets no enabled state from the handlers. exec
    // returns when the menu closes, and the menu is then deleted.
    m_frame.UpdatePopupMenu(*menu, this);
    menu->exec(event->globalPos());
}

void CQuorrinView::keyPressEvent(QKeyEvent* event)
{
    if (IsParentFolderKey(event)) {
        event->accept();
        GoToParent();
        return;
    }
    if (!RouteCopyKey(event, m_frame, this))
        CReportListView::keyPressEvent(event);
}

void CQuorrinView::GoToParent()
{
    CFolderInfo* folder = m_doc.m_pCurrentFolder;
    // The root has no parent, so the key does nothing there.
    if (m_doc.GetState() != CQuorrinDoc::State::ready || !folder || !folder->m_parent)
        return;
    // As a jump to the folder: the tree selects it, and this list shows its files. The
    // keyboard stays here, where the key was pressed.
    CSearchResult target(folder->m_parent, nullptr);
    // The target is a local object, valid only during this call; a view must not keep its address.
    // Its null item makes it a jump to a folder, with no file to select.
    m_doc.UpdateAllViews(this, UpdateHint::HINT_JUMP_TO, &target);
    setFocus(Qt::OtherFocusReason);
}
