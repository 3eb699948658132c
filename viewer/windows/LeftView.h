#pragma once
// CLeftView: the folder tree pane. A tree view over CFolderTreeModel; its selection is the
// document's current folder. It carries out jumps to a folder, copies a folder's path and
// runs the file-list and folder-list exports of the selected folder.
//
// Not owned: the document, the frame, the prompts and the clipboard outlive the view. The
// view registers with the document itself and unregisters when destroyed.

#include "CmdTarget.h"
#include "DocumentView.h"
#include "ListExport.h"

#include <QTreeView>

#include <memory>
#include <optional>
#include <string>

class CFolderInfo;
class CFolderTreeModel;
class CQuorrinDoc;
class IClipboard;
class IViewFrame;
class IViewerPrompts;
class QMenu;

class CLeftView : public QTreeView, public IDocumentView, public CCmdTarget {
    Q_OBJECT
public:
    CLeftView(CQuorrinDoc& doc, IViewFrame& frame, IViewerPrompts& prompts, IClipboard& clipboard,
              QWidget* parent = nullptr);
    ~CLeftView() override;

    void OnInitialUpdate();
    void OnUpdate(IDocumentView* sender, UpdateHint hint, CObject* hintObject) override;
    void OnLoadStarting() override;

    CFolderTreeModel* Model() const { return m_pModel; }
    // The folder of the selected item; null when nothing is selected.
    CFolderInfo* SelectedFolder() const;
    // The item of folder, whose parent is parent (null for the top folder); invalid when
    // the tree shows no such item.
    QModelIndex FindFolderItem(CFolderInfo* parent, CFolderInfo* folder) const;

    // Context menu 320, not yet updated or shown.
    std::unique_ptr<QMenu> CreateContextMenu();
    void ExportFileListToFile(ExportEncoding encoding);
    void ExportFolderListToFile(ExportEncoding encoding);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Refresh();
    void JumpTo(CFolderInfo* folder);
    void OnSelChanged();
    // Backspace, Alt+Up: selects the parent of the selected folder.
    void GoToParent();
    void OnCopyPath();
    // The real path of the selection on the catalog's disk (holder: of the folder holding
    // it); nothing when the disk is not connected or the entry is not there.
    std::optional<std::string> SelectedOnDisk(bool holder) const;
    void OpenSelectedOnDisk(bool holder);
    void OnCopyFileList();
    void OnCopyFolderList();
    CountDisplayMode CountMode();
    void UpdateIfSelected(CCmdUI& ui) const;
    bool HasSelection() const;

    CQuorrinDoc& m_doc;
    IViewFrame& m_frame;
    IViewerPrompts& m_prompts;
    IClipboard& m_clipboard;
    CFolderTreeModel* m_pModel;
    bool m_bSelecting = false;
};
