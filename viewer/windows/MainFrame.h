#pragma once
// CMainFrame: the viewer's main window. Tool bar and path bar at the top, status bar at the
// bottom, and two splitters holding the folder tree view (left), the file list view (upper
// right) and the search result view (lower right); their sizes come from the profile at
// start and go back to it at close, if the window was ever shown.
//
// The window comes back where and as large as it was left, with the count display it had;
// a remembered size or place that the screen cannot hold now (another monitor, another
// scale factor) is fitted into the screen's free area with the title bar on it.
//
// The frame routes every command: path field (while it has the focus) → active view →
// document → frame → application. Its own commands are in CFrameCommands, its menus in
// CMainMenu.
//
// Not owned: the host (the application, through IFrameHost), its command target, the
// document, its command target, the prompts and the clipboard outlive the frame. The frame
// owns its bars and views.

#include "CommandRouter.h"
#include "ViewFrame.h"

#include <QMainWindow>

#include <chrono>
#include <cstdint>
#include <memory>

class CFrameCommands;
class CLeftView;
class CMainMenu;
class CPathBar;
class CQuorrinDoc;
class CQuorrinView;
class CSearchResultView;
class CSpaceView;
class IClipboard;
class IFrameHost;
class IViewerPrompts;
class QLabel;
class QSplitter;
class QTimer;

class CMainFrame : public QMainWindow, public IViewFrame {
    Q_OBJECT
public:
    // hostTarget: the last link of the command routing (the application's commands).
    CMainFrame(IFrameHost& host, CCmdTarget& hostTarget, CQuorrinDoc& doc, CCmdTarget& docTarget,
               IViewerPrompts& prompts, IClipboard& clipboard);
    ~CMainFrame() override;

    // ---- routing ----
    bool RouteCommand(uint32_t id);
    bool IsCommandEnabled(uint32_t id) const;
    void UpdateCommand(CCmdUI& ui) const;
    // The idle update of the tool bar.
    void UpdateCommandUI();

    // ---- IViewFrame ----
    QWidget* MainWindow() override { return this; }
    std::optional<CountDisplayMode> GetCountDisplayMode() const override;
    void UpdatePopupMenu(QMenu& menu, CCmdTarget* view) override;
    bool RouteCommandFrom(CCmdTarget* view, uint32_t id) override;

    // ID_SHOW_STATUS: the text of string id in the message pane.
    void OnShowStatus(uint32_t id);
    // The main window's contents and commands take no input while a search runs.
    void SetSearchBusy(bool busy);

    // ---- parts ----
    CLeftView* LeftView() const { return m_pLeftView; }
    CQuorrinView* ListView() const { return m_pListView; }
    CSearchResultView* SearchView() const { return m_pSearchView; }
    CSpaceView* SpaceView() const { return m_pSpaceView; }
    CPathBar* PathBar() const { return m_pPathBar; }
    CMainMenu& Menu() const { return *m_pMenu; }
    QSplitter* OuterSplitter() const { return m_pOuter; }
    QSplitter* InnerSplitter() const { return m_pInner; }
    QString StatusText() const;
    // The status bar's second pane: what the window shows. The selected folder's files and
    // bytes, the whole catalog's when none is selected, the counts during a load, the hits
    // of the last search until another folder is selected.
    QString InfoText() const;
    void UpdateInfoPane();
    // A search has ended: hits, found in elapsed; cancelled when the user stopped it.
    void ShowSearchSummary(int64_t hits, std::chrono::milliseconds elapsed, bool cancelled);
    // The view the commands go to first: last clicked or reached with F6.
    QWidget* ActiveView() const { return m_pActiveView; }
    void SetActiveView(QWidget* view);
    void OnNextPane(int step);
    CQuorrinDoc& Doc() const { return m_doc; }
    IViewerPrompts& Prompts() const { return m_prompts; }

    // Writes TreeView/Width, ListView/Width, ListView/Height, SearchView/Height,
    // Main/Width, Main/Height (the size of the window when not maximized), Main/X, Main/Y,
    // Main/Maximized, TreeView/Counts and the column widths; nothing when the window was
    // never shown.
    void SaveLayout() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void CreatePanes();
    void CreateBars();
    // Size, place and maximized state from the profile, fitted into the screen.
    void RestorePlacement();
    // Moves and shrinks the window so that its frame lies inside the free area of its
    // screen. hasPlace: the window has a place of its own (else it stays where the system
    // puts it, as long as it fits).
    void FitIntoScreen(bool hasPlace);
    std::vector<CCmdTarget*> RoutingChain(CCmdTarget* activeView) const;
    CCmdTarget* ActiveTarget() const;
    bool IsBlocked(uint32_t id) const;

    IFrameHost& m_host;
    CCmdTarget& m_hostTarget;
    CQuorrinDoc& m_doc;
    CCmdTarget& m_docTarget;
    IViewerPrompts& m_prompts;
    IClipboard& m_clipboard;
    std::unique_ptr<CFrameCommands> m_pCommands;
    CMainMenu* m_pMenu = nullptr;
    CPathBar* m_pPathBar = nullptr;
    QSplitter* m_pOuter = nullptr;
    QSplitter* m_pInner = nullptr;
    CLeftView* m_pLeftView = nullptr;
    CQuorrinView* m_pListView = nullptr;
    CSearchResultView* m_pSearchView = nullptr;
    CSpaceView* m_pSpaceView = nullptr;  // a dock, hidden until asked for
    QWidget* m_pActiveView = nullptr;
    QLabel* m_pMessagePane = nullptr;
    QLabel* m_pInfoPane = nullptr;
    QString m_strSearchSummary;                    // shown instead of the folder's files until the selection changes
    const CFolderInfo* m_pSummedFolder = nullptr;  // whose own files m_nSummedBytes adds up
    uint64_t m_nSummedBytes = 0;
    QTimer* m_pIdleTimer = nullptr;
    CCmdTarget* m_pPopupView = nullptr;  // the view whose popup is being updated or run
    bool m_bSearchBusy = false;
    bool m_bLayoutSaved = false;
    bool m_bShown = false;     // shown at least once: its sizes are the user's
    bool m_bHasPlace = false;  // a remembered place, or one the fitting chose
    CCommandRouter m_router;
};
