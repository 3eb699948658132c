#include "MainFrame.h"

#include "CmdTarget.h"
#include "CommandIds.h"
#include "FileListView.h"
#include "FolderInfo.h"
#include "FolderLabel.h"
#include "FrameCommands.h"
#include "FrameHost.h"
#include "LeftView.h"
#include "MainMenu.h"
#include "NativePath.h"
#include "PathBar.h"
#include "QuorrinDoc.h"
#include "SearchResultView.h"
#include "SpaceView.h"
#include "ViewerProfile.h"
#include "ViewerStrings.h"

#include <QApplication>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {
// Section and value names in the profile. Reading at start and writing in SaveLayout share them,
// so a changed string makes the window forget what was saved under the old one.
const QString MAIN = QStringLiteral("Main");
const QString TREE = QStringLiteral("TreeView");
const QString LIST = QStringLiteral("ListView");
const QString SEARCH = QStringLiteral("SearchView");
const QString WIDTH = QStringLiteral("Width");
const QString HEIGHT = QStringLiteral("Height");
const QString POS_X = QStringLiteral("X");
const QString POS_Y = QStringLiteral("Y");
const QString MAXIMIZED = QStringLiteral("Maximized");
const QString COUNTS = QStringLiteral("Counts");

// Before the window is on screen its frame is unknown: room for the title bar and borders
// of a usual window manager, so that the title bar stays on the screen.
const QMargins ASSUMED_FRAME(8, 40, 8, 8);

QString Text(std::u16string_view text) { return QString::fromStdU16String(std::u16string(text)); }
// Negative values are shown as 0; without the clamp, -1 would become a huge number when cast to
// unsigned.
QString Number(int64_t value) { return Text(FormatWithCommas(uint64_t(std::max<int64_t>(value, 0)))); }

// Commands that read the tree or replace it: greyed while a load or a search holds it.
bool ReadsTree(uint32_t id)
{
    switch (id) {
    case ID_FILE_OPEN:
    case ID_FIND:
    case IDC_PATH_JUMP:
    case ID_JUMP:
    case ID_SEARCH_JUMP:
    case ID_EDIT_COPY:
    case ID_SEARCH_EXPORT_ALL:
    case ID_LIST_EXPORT_CLIPBOARD:
    case ID_MAIN_FILELIST_CLIPBOARD:
    case ID_MAIN_FILELIST_ANSI:
    case ID_MAIN_FILELIST_UTF16:
    case ID_MAIN_FOLDERLIST_CLIPBOARD:
    case ID_MAIN_FOLDERLIST_ANSI:
    case ID_MAIN_FOLDERLIST_UTF16:
    case ID_TREE_FILELIST_CLIPBOARD:
    case ID_TREE_FILELIST_ANSI:
    case ID_TREE_FILELIST_UTF16:
    case ID_TREE_FOLDERLIST_CLIPBOARD:
    case ID_TREE_FOLDERLIST_ANSI:
    case ID_TREE_FOLDERLIST_UTF16:
        return true;
    default:
        // The recent files have consecutive ids. The range is half open: the first id and the
        // RECENT_FILE_COUNT - 1 after it count, the next one does not.
        return id >= ID_FILE_MRU_FILE1 && id < ID_FILE_MRU_FILE1 + RECENT_FILE_COUNT;
    }
}
}  // namespace

CMainFrame::CMainFrame(IFrameHost& host, CCmdTarget& hostTarget, CQuorrinDoc& doc, CCmdTarget& docTarget,
                       IViewerPrompts& prompts, IClipboard& clipboard)
    : m_host(host), m_hostTarget(hostTarget), m_doc(doc), m_docTarget(docTarget), m_prompts(prompts),
      m_clipboard(clipboard), m_router([this] { return RoutingChain(m_pPopupView ? m_pPopupView : ActiveTarget()); },
                                       [this](uint32_t id) { return IsBlocked(id); })
{
    setObjectName(QStringLiteral("MainFrame"));
    setAcceptDrops(true);
    CreateBars();
    CreatePanes();
    RestorePlacement();
    // After the panes: the frame's commands forward to the views.
    m_pCommands = std::make_unique<CFrameCommands>(CFrameCommands::CParts{
        .m_window = *this,
        .m_doc = m_doc,
        .m_prompts = m_prompts,
        .m_menu = *m_pMenu,
        .m_pathField = *m_pPathBar->Field(),
        .m_treeView = *m_pLeftView,
        .m_listView = *m_pListView,
        .m_nextPane = [this](int step) { OnNextPane(step); },
    });
    switch (CountDisplayMode(CViewerProfile::GetInt(TREE, COUNTS, int(CountDisplayMode::off)))) {
    case CountDisplayMode::withSubfolders:
        m_pMenu->SetChecked(ID_COUNTS_WITH_SUBFOLDERS, true);
        break;
    case CountDisplayMode::withoutSubfolders:
        m_pMenu->SetChecked(ID_COUNTS_WITHOUT_SUBFOLDERS, true);
        break;
    default:
        break;
    }
    connect(m_pLeftView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        m_strSearchSummary.clear();
        UpdateInfoPane();
    });
    connect(m_pLeftView->model(), &QAbstractItemModel::modelReset, this, [this] {
        m_pSummedFolder = nullptr;  // a new tree: the pointer may name another folder now
        UpdateInfoPane();
    });
    UpdateInfoPane();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        for (QWidget* w = now; w; w = w->parentWidget()) {
            if (w == m_pLeftView || w == m_pListView || w == m_pSearchView) {
                SetActiveView(w);
                break;
            }
        }
    });
    // The idle update of the tool bar; menus and popups get theirs as they open.
    m_pIdleTimer = new QTimer(this);
    m_pIdleTimer->setInterval(200);
    connect(m_pIdleTimer, &QTimer::timeout, this, &CMainFrame::UpdateCommandUI);
    m_pIdleTimer->start();
}

CMainFrame::~CMainFrame()
{
    // For a window destroyed without a close event. After closeEvent the flag is set, and the
    // layout is not written a second time.
    if (!m_bLayoutSaved)
        SaveLayout();
}

void CMainFrame::CreateBars()
{
    m_pMenu = new CMainMenu(
        *this, [this](uint32_t id) { return RouteCommand(id); }, [this](CCmdUI& ui) { UpdateCommand(ui); });
    addToolBar(Qt::TopToolBarArea, m_pMenu->ToolBar());
    m_pPathBar = new CPathBar([this](uint32_t id) { return RouteCommand(id); }, this);
    addToolBar(Qt::TopToolBarArea, m_pPathBar);
    // Message pane, then CAP, NUM and SCRL; the platform tells no lock state, so they
    // stay blank.
    m_pMessagePane = new QLabel(this);
    m_pMessagePane->setObjectName(QStringLiteral("MessagePane"));
    m_pMessagePane->setText(Text(StatusMessageText(AFX_IDS_IDLEMESSAGE)));
    statusBar()->addWidget(m_pMessagePane, 1);
    m_pInfoPane = new QLabel(this);
    m_pInfoPane->setObjectName(QStringLiteral("InfoPane"));
    statusBar()->addPermanentWidget(m_pInfoPane);
    for (const char* pane : {"CAP", "NUM", "SCRL"}) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(pane));
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QString::fromLatin1(pane)) + 8);
        statusBar()->addPermanentWidget(label);
    }
    // After a fly-by prompt the framework's idle text comes back.
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString& message) {
        if (message.isEmpty())
            m_pMessagePane->setText(QString::fromStdU16String(std::u16string(StatusMessageText(AFX_IDS_IDLEMESSAGE))));
    });
}

void CMainFrame::RestorePlacement()
{
    resize(CViewerProfile::GetInt(MAIN, WIDTH, 1000), CViewerProfile::GetInt(MAIN, HEIGHT, 800));
    // INT_MIN stands for "never saved". A place counts only when both coordinates are there;
    // negative ones are valid, as on a monitor left of the primary one.
    const int x = CViewerProfile::GetInt(MAIN, POS_X, INT_MIN);
    const int y = CViewerProfile::GetInt(MAIN, POS_Y, INT_MIN);
    m_bHasPlace = x != INT_MIN && y != INT_MIN;
    if (m_bHasPlace)
        move(x, y);
    FitIntoScreen(m_bHasPlace);
    // Last, so that the size and place fitted above are what the window returns to when it is no
    // longer maximized.
    if (CViewerProfile::GetInt(MAIN, MAXIMIZED, 0) != 0)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void CMainFrame::FitIntoScreen(bool hasPlace)
{
    // The screen is the one under the window's centre. If that point lies on no screen, as after a
    // monitor is unplugged, the primary screen is used and the clamping below pulls the window
    // onto it.
    QScreen* screen = hasPlace ? QGuiApplication::screenAt(QRect(pos(), size()).center()) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QMargins frame = ASSUMED_FRAME;
    // The real frame is known only once the native window exists and its outer rectangle differs
    // from the inner one; until then ASSUMED_FRAME stands in.
    if (testAttribute(Qt::WA_WState_Created) && frameGeometry() != geometry()) {
        const QRect outer = frameGeometry(), inner = geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    }
    // Sizes here are without the frame. With the assumed frame, a free area of 1920 x 1040 leaves
    // room for 1904 x 992.
    const QSize room(area.width() - frame.left() - frame.right(), area.height() - frame.top() - frame.bottom());
    // The window never gets smaller than its contents need, whatever it is told.
    const QSize wanted = size().expandedTo(minimumSizeHint());
    const QSize fitted = wanted.boundedTo(room);
    if (!hasPlace && fitted == size())
        return;  // the system places a window that fits
    // pos() is the corner of the frame, not of the contents, so the contents' size is grown by the
    // frame to get the whole outer rectangle.
    QRect outer(pos(), fitted.grownBy(frame));
    if (!hasPlace)
        outer.moveCenter(area.center());
    // Example: in an area from 0 to 1919, a window 1000 wide with 8 of frame on each side is 1016
    // wide outside, so a left edge of 1500 becomes 1920 - 1016 = 904. The + 1 is there because
    // QRect::right() is the last pixel inside. std::max keeps the upper limit from falling below
    // the lower one, which std::clamp does not allow.
    outer.moveLeft(std::clamp(outer.left(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())));
    outer.moveTop(std::clamp(outer.top(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
    // resize takes the size without the frame, move the corner with it, hence the two different
    // rectangles.
    resize(fitted);
    move(outer.topLeft());
    m_bHasPlace = true;
}

void CMainFrame::CreatePanes()
{
    m_pOuter = new QSplitter(Qt::Horizontal, this);
    m_pOuter->setObjectName(QStringLiteral("OuterSplitter"));
    m_pOuter->setChildrenCollapsible(true);
    m_pLeftView = new CLeftView(m_doc, *this, m_prompts, m_clipboard, m_pOuter);
    m_pInner = new QSplitter(Qt::Vertical, m_pOuter);
    m_pInner->setObjectName(QStringLiteral("InnerSplitter"));
    m_pListView = new CQuorrinView(m_doc, *this, m_prompts, m_clipboard, m_pInner);
    m_pSearchView = new CSearchResultView(m_doc, *this, m_prompts, m_clipboard, m_pInner);
    for (QWidget* view : std::initializer_list<QWidget*>{m_pLeftView, m_pListView, m_pSearchView})
        view->setMinimumSize(0, 0);
    // The left column and the upper row keep their sizes; the right column and the lower
    // row take whatever space is left.
    m_pOuter->setStretchFactor(0, 0);
    m_pOuter->setStretchFactor(1, 1);
    m_pInner->setStretchFactor(0, 0);
    m_pInner->setStretchFactor(1, 1);
    m_pOuter->setSizes({CViewerProfile::GetInt(TREE, WIDTH, 300), CViewerProfile::GetInt(LIST, WIDTH, 100)});
    m_pInner->setSizes({CViewerProfile::GetInt(LIST, HEIGHT, 300), CViewerProfile::GetInt(SEARCH, HEIGHT, 100)});
    setCentralWidget(m_pOuter);
    m_pActiveView = m_pLeftView;
    // After the three views: hints reach it last. Beside them, half the window wide.
    m_pSpaceView = new CSpaceView(m_doc, this);
    addDockWidget(Qt::RightDockWidgetArea, m_pSpaceView);
    m_pSpaceView->hide();
    connect(m_pSpaceView, &QDockWidget::visibilityChanged, this, [this, sized = false](bool visible) mutable {
        if (visible && !sized && !m_pSpaceView->isFloating()) {
            sized = true;
            resizeDocks({m_pSpaceView}, {width() / 2}, Qt::Horizontal);
        }
    });
}

void CMainFrame::SaveLayout() const
{
    // A window that never showed has only the sizes it was given, not the user's; after a
    // failed start they would replace the last session's.
    if (!m_bShown)
        return;
    const QList<int> columns = m_pOuter->sizes();
    const QList<int> rows = m_pInner->sizes();
    CViewerProfile::WriteInt(TREE, WIDTH, columns.value(0));
    CViewerProfile::WriteInt(LIST, WIDTH, columns.value(1));
    CViewerProfile::WriteInt(LIST, HEIGHT, rows.value(0));
    CViewerProfile::WriteInt(SEARCH, HEIGHT, rows.value(1));
    // A maximized window keeps the size and place it goes back to.
    const bool maximized = isMaximized() && normalGeometry().isValid();
    // While maximized, the size written is the one to return to, and the stored place is left
    // untouched because only the other branch writes X and Y.
    const QSize size = maximized ? normalGeometry().size() : this->size();
    CViewerProfile::WriteInt(MAIN, WIDTH, size.width());
    CViewerProfile::WriteInt(MAIN, HEIGHT, size.height());
    if (!maximized) {
        CViewerProfile::WriteInt(MAIN, POS_X, pos().x());
        CViewerProfile::WriteInt(MAIN, POS_Y, pos().y());
    }
    // Asks the window again instead of using the local flag, which is also false when a maximized
    // window has no valid normal geometry.
    CViewerProfile::WriteInt(MAIN, MAXIMIZED, isMaximized() ? 1 : 0);
    // The mode is missing only while there is no menu; it is then stored as off.
    CViewerProfile::WriteInt(TREE, COUNTS, int(GetCountDisplayMode().value_or(CountDisplayMode::off)));
    m_pListView->SaveColumnWidths();
    m_pSearchView->SaveColumnWidths();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // Stop the workers first: nothing may draw from a tree that is going away, and the
    // program must end within a second whatever runs.
    m_host.OnFrameClosing();
    SaveLayout();
    m_bLayoutSaved = true;
    // The tool bar needs no more updates, and a late tick would ask the document for its state
    // while the program is ending.
    m_pIdleTimer->stop();
    event->accept();
}

void CMainFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    m_bShown = true;
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Anything with URLs is accepted here; whether they are local files is decided at the drop.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        std::string path;
        // URLs that give no local path are skipped and the rest keep their order. If none is left,
        // the host is not called.
        if (LocalFileBytes(url, path))
            paths.push_back(std::move(path));
    }
    if (paths.empty())
        return;
    event->acceptProposedAction();
    m_host.OpenDroppedFiles(paths);
}

// ---- routing ----

CCmdTarget* CMainFrame::ActiveTarget() const
{
    // The active view is kept as a plain QWidget, so comparing it with each typed member gives
    // back the command target. Anything else, null included, means the folder tree.
    if (m_pActiveView == m_pListView)
        return m_pListView;
    if (m_pActiveView == m_pSearchView)
        return m_pSearchView;
    return m_pLeftView;
}

std::vector<CCmdTarget*> CMainFrame::RoutingChain(CCmdTarget* activeView) const
{
    std::vector<CCmdTarget*> chain;
    if (m_pPathBar->FieldHasFocus() && !m_pPopupView)
        chain.push_back(m_pPathBar);
    chain.push_back(activeView);
    chain.push_back(&m_docTarget);
    chain.push_back(m_pCommands.get());
    chain.push_back(m_pSpaceView);
    chain.push_back(&m_hostTarget);
    return chain;
}

bool CMainFrame::IsBlocked(uint32_t id) const
{
    // The path field's own clipboard keys touch no tree.
    if ((id == ID_EDIT_COPY || id == ID_EDIT_CUT || id == ID_EDIT_PASTE) && m_pPathBar->FieldHasFocus() &&
        !m_pPopupView)
        return false;
    return ReadsTree(id) && (m_host.IsBusy() || m_bSearchBusy);
}

void CMainFrame::UpdateCommand(CCmdUI& ui) const { m_router.Update(ui); }

bool CMainFrame::IsCommandEnabled(uint32_t id) const { return m_router.IsEnabled(id); }

bool CMainFrame::RouteCommand(uint32_t id)
{
    const bool ran = m_router.Execute(id);
    // Shows the command's effect on the buttons at once instead of at the next tick of the idle
    // timer.
    UpdateCommandUI();
    return ran;
}

// Runs a command as if view were the active one, without changing the active view. The earlier
// popup view is put back, not cleared, so that calls may nest, and this happens before the tool
// bar is updated, whose buttons must follow the active view again.
bool CMainFrame::RouteCommandFrom(CCmdTarget* view, uint32_t id)
{
    CCmdTarget* previous = m_pPopupView;
    m_pPopupView = view;
    const bool ran = m_router.Execute(id);
    m_pPopupView = previous;
    UpdateCommandUI();
    return ran;
}

void CMainFrame::UpdatePopupMenu(QMenu& menu, CCmdTarget* view)
{
    // The same swap as in RouteCommandFrom, so that the menu's items are enabled or greyed by the
    // view that will run them.
    CCmdTarget* previous = m_pPopupView;
    m_pPopupView = view;
    m_pMenu->UpdateMenu(menu);
    m_pPopupView = previous;
}

void CMainFrame::UpdateCommandUI()
{
    m_pMenu->UpdateToolBar();
    // The counts of a running load or search change without any other sign.
    if (m_doc.IsBusy())
        UpdateInfoPane();
}

// No value means the menu does not exist yet, which differs from off. If both items were checked,
// the mode without subfolders would win.
std::optional<CountDisplayMode> CMainFrame::GetCountDisplayMode() const
{
    if (!menuBar() || !m_pMenu)
        return std::nullopt;
    if (m_pMenu->IsChecked(ID_COUNTS_WITHOUT_SUBFOLDERS))
        return CountDisplayMode::withoutSubfolders;
    if (m_pMenu->IsChecked(ID_COUNTS_WITH_SUBFOLDERS))
        return CountDisplayMode::withSubfolders;
    return CountDisplayMode::off;
}

void CMainFrame::SetActiveView(QWidget* view)
{
    // Any other widget is ignored, so the active view is one of the three once the panes exist.
    if (view == m_pLeftView || view == m_pListView || view == m_pSearchView)
        m_pActiveView = view;
}

void CMainFrame::OnNextPane(int step)
{
    QWidget* views[3] = {m_pLeftView, m_pListView, m_pSearchView};
    int at = 0;
    for (int i = 0; i < 3; ++i)
        if (views[i] == m_pActiveView)
            at = i;
    // The + 3 keeps the remainder from going negative: from the tree (0), step -1 gives (0 + 3 -
    // 1) % 3 = 2, the search results; from there, step 1 gives 6 % 3 = 0, the tree again.
    QWidget* next = views[(at + 3 + step) % 3];
    SetActiveView(next);
    next->setFocus(Qt::OtherFocusReason);
}

void CMainFrame::OnShowStatus(uint32_t id)
{
    m_pMessagePane->setText(QString::fromStdU16String(std::u16string(StatusMessageText(id))));
    // A new load or search: the last search's summary is over.
    if (id != AFX_IDS_IDLEMESSAGE)
        m_strSearchSummary.clear();
    UpdateInfoPane();
}

QString CMainFrame::StatusText() const { return m_pMessagePane->text(); }

QString CMainFrame::InfoText() const { return m_pInfoPane->text(); }

void CMainFrame::UpdateInfoPane()
{
    QString text;
    switch (m_doc.GetState()) {
    case CQuorrinDoc::State::empty:
        text = QStringLiteral("カタログファイル (*.qdx) を開いてください");
        break;
    case CQuorrinDoc::State::loading: {
        // The job's counters: the tree itself belongs to the load until it ends.
        const CProgressCounters& c = m_doc.GetLoadProgress();
        text = QStringLiteral("フォルダ %1  ファイル %2")
                   .arg(Text(FormatLoadCount(ReadCounter(c.m_loadedFolders), ReadCounter(c.m_storedFolders))),
                        Text(FormatLoadCount(ReadCounter(c.m_loadedFiles), ReadCounter(c.m_storedFiles))));
        break;
    }
    case CQuorrinDoc::State::searching:
        text = QStringLiteral("%1 件見つかりました").arg(Number(ReadCounter(m_doc.GetSearchProgress().m_found)));
        break;
    case CQuorrinDoc::State::ready:
        // The branches are in order of precedence: search summary, selected folder, whole catalog.
        // With no summary, no selection and no root, the pane is left blank.
        if (!m_strSearchSummary.isEmpty()) {
            text = m_strSearchSummary;
        } else if (const CFolderInfo* folder = m_pLeftView->SelectedFolder()) {
            // The folder's own files (its byte total also counts its subfolders). Summed
            // once per folder: going back to a folder of 100,000 files costs nothing.
            if (folder != m_pSummedFolder) {
                // The sum is remembered by the folder's address alone, which is why a model reset
                // must clear m_pSummedFolder: a new tree may put another folder at the same
                // address.
                m_nSummedBytes = 0;
                for (const CFileInfo& file : folder->m_files)
                    m_nSummedBytes += file.GetSize();
                m_pSummedFolder = folder;
            }
            text = QStringLiteral("ファイル %1 個  %2 バイト")
                       .arg(Number(int64_t(folder->m_files.size())), Number(int64_t(m_nSummedBytes)));
        } else if (const CFolderInfo* root = m_doc.m_pRootFolder.get()) {
            text = QStringLiteral("フォルダ %1 個  ファイル %2 個  %3 バイト")
                       .arg(Number(root->m_folderCount), Number(root->m_fileCount), Number(root->m_totalSize));
        }
        break;
    }
    m_pInfoPane->setText(text);
}

void CMainFrame::ShowSearchSummary(int64_t hits, std::chrono::milliseconds elapsed, bool cancelled)
{
    const QString seconds = QString::number(double(elapsed.count()) / 1000.0, 'f', 2);
    m_strSearchSummary = cancelled ? QStringLiteral("検索を中止しました  %1 件 (%2 秒)").arg(Number(hits), seconds)
                                   : QStringLiteral("%1 件見つかりました (%2 秒)").arg(Number(hits), seconds);
    UpdateInfoPane();
}

void CMainFrame::SetSearchBusy(bool busy)
{
    m_bSearchBusy = busy;
    // The window stays closable (closing cancels the search); its contents wait.
    centralWidget()->setEnabled(!busy);
    m_pSpaceView->setEnabled(!busy);  // its clicks change the current folder too
    menuBar()->setEnabled(!busy);
    m_pMenu->ToolBar()->setEnabled(!busy);
    m_pPathBar->setEnabled(!busy);
    // Disabling took the focus away; it goes back to the view that had it.
    if (!busy && m_pActiveView)
        m_pActiveView->setFocus(Qt::OtherFocusReason);
    UpdateCommandUI();
}
