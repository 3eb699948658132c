#pragma once
// CSpaceView: the space map (表示 → 容量マップ), a dock of the main window, hidden until
// asked for. On top 上へ and the path as buttons (each zooms out to its folder) with the
// shown folder's total; then the treemap (CSpaceMapWidget) with its legend; below, the
// folder's subfolders and files with their sizes, shares and bars (CSpaceListModel).
//
// It follows the folder tree: the folder selected there is shown. A click on a rectangle or
// a row selects that file in the file list and its folder in the tree (a folder or the
// merged small entries: that folder), without moving the map; a double click on a folder
// zooms into it, and zooming selects the folder in the tree too. It reads nothing while
// hidden, and lays out again only when shown.
//
// It is the command target of ID_VIEW_SPACE_MAP (shown or hidden, with the check mark).
// Not owned: the document outlives the view; the view registers with it and unregisters
// when destroyed.

#include "CmdTarget.h"
#include "DocumentView.h"

#include <QDockWidget>

class CFileInfo;
class CFolderInfo;
class CQuorrinDoc;
class CSpaceListModel;
class CSpaceMapWidget;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QTreeView;

class CSpaceView : public QDockWidget, public IDocumentView, public CCmdTarget {
    Q_OBJECT
public:
    CSpaceView(CQuorrinDoc& doc, QWidget* parent = nullptr);
    ~CSpaceView() override;

    void OnUpdate(IDocumentView* sender, UpdateHint hint, CObject* hintObject) override;
    void OnLoadStarting() override;

    // The folder shown (null: none); showing one while hidden only notes it.
    void ShowFolder(const CFolderInfo* folder);
    const CFolderInfo* ShownFolder() const { return m_pShown; }
    CSpaceMapWidget* Map() const { return m_pMap; }
    QTreeView* List() const { return m_pList; }
    CSpaceListModel* ListModel() const { return m_pModel; }
    QToolButton* UpButton() const { return m_pUp; }
    // The breadcrumb's buttons, the top folder's first.
    QList<QToolButton*> Crumbs() const;

private:
    void Zoom(const CFolderInfo* folder);
    // Selects entry (a file of folder, or null for folder itself) in the other views.
    void SelectInViews(const CFolderInfo* folder, const CFileInfo* entry);
    void OnNodeClicked(int node);
    void OnNodeDoubleClicked(int node);
    void OnRowActivated(int row, bool zoom);
    void UpdateBar();
    void Refill();

    CQuorrinDoc& m_doc;
    const CFolderInfo* m_pShown = nullptr;
    bool m_bFilled = false;     // the map and list show m_pShown
    bool m_bSelecting = false;  // the view's own selection is going round the views
    CSpaceMapWidget* m_pMap = nullptr;
    CSpaceListModel* m_pModel = nullptr;
    QTreeView* m_pList = nullptr;
    QToolButton* m_pUp = nullptr;
    QHBoxLayout* m_pCrumbs = nullptr;
    QLabel* m_pSummary = nullptr;
};
