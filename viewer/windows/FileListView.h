#pragma once
// CQuorrinView: the file list pane (the application's main view, hence its class name).
// Lists the files of the document's current folder (CFileListModel); on a jump it selects
// every row whose name equals the target's without regard to case and scrolls the last of
// them to the top. Copies the selected files' paths and exports the folder's file list (or
// the selected rows, when there are several) to the clipboard.
//
// Not owned: the document, the frame, the prompts and the clipboard outlive the view. The
// view registers with the document itself and unregisters when destroyed.

#include "CmdTarget.h"
#include "DocumentView.h"
#include "ReportListView.h"

#include <memory>
#include <optional>
#include <string>

class CFileListModel;
class CQuorrinDoc;
class IClipboard;
class IViewFrame;
class IViewerPrompts;
class QMenu;

class CQuorrinView : public CReportListView, public IDocumentView, public CCmdTarget {
    Q_OBJECT
public:
    CQuorrinView(CQuorrinDoc& doc, IViewFrame& frame, IViewerPrompts& prompts, IClipboard& clipboard,
                 QWidget* parent = nullptr);
    ~CQuorrinView() override;

    void OnInitialUpdate();
    void OnUpdate(IDocumentView* sender, UpdateHint hint, CObject* hintObject) override;
    void OnLoadStarting() override;

    CFileListModel* Model() const { return m_pModel; }
    // Context menu 321, not yet updated or shown.
    std::unique_ptr<QMenu> CreateContextMenu();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Refill(CObject* hintObject);
    void OnCopyPath();
    // The real path of the selection on the catalog's disk (holder: of the folder holding
    // it); nothing when the disk is not connected or the entry is not there.
    std::optional<std::string> SelectedOnDisk(bool holder) const;
    void OpenSelectedOnDisk(bool holder);
    void OnExportClipboard();
    // Backspace, Alt+Up: the parent of the folder shown, selected in the tree.
    void GoToParent();

    CQuorrinDoc& m_doc;
    IViewFrame& m_frame;
    IViewerPrompts& m_prompts;
    IClipboard& m_clipboard;
    CFileListModel* m_pModel;
};
