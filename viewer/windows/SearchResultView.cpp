/*
 * Shows the document's search hits in a list and turns a chosen row into a jump, a copied path or
 * an export. Rows come and go through the document's notifications: the model is cleared before a
 * load or a search starts, and OnUpdate refills it once a refresh or the end of a search is
 * announced. The model reads the document's own result list, so it has to be empty while that list
 * changes. User actions arrive as commands, double clicks or keys; a jump goes back out to the
 * other views as an update hint, and text goes to the clipboard.
 */
#include "SearchResultView.h"

#include "CommandIds.h"
#include "CopyTextToClipboard.h"
#include "MenuBuilder.h"
#include "QuorrinDoc.h"
#include "SearchResultModel.h"
#include "ViewFrame.h"
#include "ViewerPrompts.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

CSearchResultView::CSearchResultView(CQuorrinDoc& doc, IViewFrame& frame, IViewerPrompts& prompts,
                                     IClipboard& clipboard, QWidget* parent)
    : CReportListView(QStringLiteral("SearchView"), parent), m_doc(doc), m_frame(frame), m_prompts(prompts),
      m_clipboard(clipboard), m_pModel(new CSearchResultModel(this))
{
    setObjectName(QStringLiteral("SearchResultView"));
    setModel(m_pModel);
    // A long path keeps its start and its file name in sight; the middle gives way.
    setTextElideMode(Qt::ElideMiddle);
    // The model is already in place here, so a notification from the document finds something to
    // fill or clear.
    m_doc.AddView(this);
    // Any column: the row of the double click is the row of the index.
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            JumpToRow(index.row());
    });

    // Shared by jump and copy, so both are offered under the same condition: there are rows and
    // one is selected.
    const auto selection = [this](CCmdUI& ui) { ui.Enable(m_pModel->rowCount() > 0 && FirstSelectedRow() >= 0); };
    OnCommand(ID_SEARCH_JUMP, [this] { OnJump(); });
    OnUpdateCommand(ID_SEARCH_JUMP, selection);
    // This id has no update handler here; OnJump answers a missing selection itself, with a beep.
    OnCommand(ID_JUMP, [this] { OnJump(); });
    OnCommand(ID_EDIT_COPY, [this] { OnCopyPath(); });
    OnUpdateCommand(ID_EDIT_COPY, selection);
    OnCommand(ID_SEARCH_EXPORT_ALL, [this] { ExportAllSearchResults(); });
}

CSearchResultView::~CSearchResultView() { m_doc.RemoveView(this); }

void CSearchResultView::OnInitialUpdate()
{
    OnUpdate(nullptr, UpdateHint::HINT_REFRESH_ALL, nullptr);
    CreateColumns();
}

void CSearchResultView::OnLoadStarting() { m_pModel->Clear(); }

void CSearchResultView::OnSearchStarting() { m_pModel->Clear(); }

void CSearchResultView::OnUpdate(IDocumentView*, UpdateHint hint, CObject*)
{
    // A refresh that arrives while the document is loading is passed over: the rows stay cleared
    // until a later hint comes with loading finished.
    if ((hint == UpdateHint::HINT_REFRESH_ALL || hint == UpdateHint::HINT_SEARCH_DONE) && !m_doc.IsLoading())
        Refill();
}

void CSearchResultView::Refill()
{
    // A cancelled search shows no rows; the model fills at once, so there is no half list.
    const bool cancelled = m_doc.WasSearchCancelled();
    m_pModel->Fill(&m_doc.m_searchResults, cancelled ? 0 : m_doc.m_searchResults.size());
}

void CSearchResultView::JumpToRow(int row)
{
    // The row is a position in the shown order; ResultAt yields nothing for a row that is not
    // there. While loading, the jump is dropped as well, because the hit may refer to a tree that
    // is being replaced.
    std::optional<CSearchResult> target = m_pModel->ResultAt(row);
    if (!target || m_doc.IsLoading())
        return;
    // The hint object is a copy that lives for the call only.
    m_doc.UpdateAllViews(this, UpdateHint::HINT_JUMP_TO, &*target);
}

void CSearchResultView::OnJump()
{
    const int row = FirstSelectedRow();
    if (row < 0) {
        m_prompts.Beep(IViewerPrompts::BeepKind::BEEP_ERROR);
        return;
    }
    JumpToRow(row);
}

void CSearchResultView::OnCopyPath()
{
    // Without a selection nothing happens, not even the beep that OnJump gives.
    if (FirstSelectedRow() >= 0)
        CopyTextToClipboard(m_clipboard, m_prompts, SelectedPathsText());
}

bool CSearchResultView::ExportAllSearchResults()
{
    // Reads the document's list, not the model, so the lines come in hit order however the columns
    // are sorted.
    if (m_doc.m_searchResults.empty()) {
        m_prompts.MessageBox(m_frame.MainWindow(), QStringLiteral("エラー"), QStringLiteral("検索結果が空です"),
                             IViewerPrompts::Icon::ICON_NONE);
        return false;
    }
    // Override cursors stack in Qt, so this needs its matching restore; an early return added in
    // between would leave the wait cursor on. It is restored before the copy, which is handed the
    // prompts.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::u16string text;
    for (const CSearchResult& result : m_doc.m_searchResults) {
        // Appends to the one growing buffer. The line break follows the last path too: three hits
        // give three line breaks.
        result.AppendPath(text);
        text += u"\r\n";
    }
    QApplication::restoreOverrideCursor();
    return CopyTextToClipboard(m_clipboard, m_prompts, text);
}

std::unique_ptr<QMenu> CSearchResultView::CreateContextMenu()
{
    auto menu = std::make_unique<QMenu>(QStringLiteral("SearchView"));
    // Menu items take the same route as other commands, through the frame with this view as the
    // starting point, so the handlers registered in the constructor serve them.
    const auto run = [this](uint32_t id) { m_frame.RouteCommandFrom(this, id); };
    MenuBuilder::AddCommand(menu.get(), ID_SEARCH_JUMP, QStringLiteral("ファイル/フォルダの場所にジャンプ(&J)\tRet"),
                            run);
    MenuBuilder::AddCommand(menu.get(), ID_EDIT_COPY, QStringLiteral("ファイル/フォルダのパスをコピー(&C)\tCtrl+C"),
                            run);
    QMenu* sub = MenuBuilder::AddPopup(menu.get(), QStringLiteral("全検索結果をエクスポート(&X)"));
    MenuBuilder::AddCommand(sub, ID_SEARCH_EXPORT_ALL, QStringLiteral("クリップボードへ"), run);
    AddRestoreOrderItem(menu.get());
    return menu;
}

void CSearchResultView::contextMenuEvent(QContextMenuEvent* event)
{
    // A right click first moves the selection to the row under the pointer. A menu opened from the
    // keyboard leaves the selection alone, since its position need not lie on the selected row.
    if (event->reason() == QContextMenuEvent::Mouse)
        SelectRowForContextMenu(event->pos());
    std::unique_ptr<QMenu> menu = CreateContextMenu();
    // The items' enabled state has to be settled before exec, which blocks until the menu closes;
    // the menu is destroyed when this handler returns.
    m_frame.UpdatePopupMenu(*menu, this);
    menu->exec(event->globalPos());
}

void CSearchResultView::keyPressEvent(QKeyEvent* event)
{
    // The copy key gets the first chance; the list's own key handling runs when it was not taken.
    if (!RouteCopyKey(event, m_frame, this))
        CReportListView::keyPressEvent(event);
}
