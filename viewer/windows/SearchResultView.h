#pragma once
// CSearchResultView: the search result pane. Lists the document's hits (CSearchResultModel)
// after each search and each load; a double click, Enter or the context menu jumps to a
// hit; copies the selected hits' paths and exports the paths of all hits.
//
// Not owned: the document, the frame, the prompts, the clipboard and the cancel flag
// outlive the view. The view registers with the document itself.

#include "CmdTarget.h"
#include "DocumentView.h"
#include "ReportListView.h"

#include <atomic>
#include <memory>

class CQuorrinDoc;
class CSearchResultModel;
class IClipboard;
class IViewFrame;
class IViewerPrompts;
class QMenu;

class CSearchResultView : public CReportListView, public IDocumentView, public CCmdTarget {
    Q_OBJECT
public:
    CSearchResultView(CQuorrinDoc& doc, IViewFrame& frame, IViewerPrompts& prompts, IClipboard& clipboard,
                      QWidget* parent = nullptr);
    ~CSearchResultView() override;

    // The search's cancel flag: while it is set a refill adds no rows.

    void OnInitialUpdate();
    void OnUpdate(IDocumentView* sender, UpdateHint hint, CObject* hintObject) override;
    void OnLoadStarting() override;
    // Drops the rows before a search changes the result list under them.
    void OnSearchStarting();

    CSearchResultModel* Model() const { return m_pModel; }
    // Copies the paths of all hits, one line each; "検索結果が空です" when there are none.
    bool ExportAllSearchResults();
    std::unique_ptr<QMenu> CreateContextMenu();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Refill();
    void JumpToRow(int row);
    void OnJump();
    void OnCopyPath();

    CQuorrinDoc& m_doc;
    IViewFrame& m_frame;
    IViewerPrompts& m_prompts;
    IClipboard& m_clipboard;
    CSearchResultModel* m_pModel;
};
