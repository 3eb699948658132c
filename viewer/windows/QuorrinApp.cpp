#include "QuorrinApp.h"

#include "AboutDlg.h"
#include "CommandIds.h"
#include "CompareCommand.h"
#include "CopiesWindow.h"
#include "DuplicatesWindow.h"
#include "DocumentCommands.h"
#include "FileListView.h"
#include "FolderInfo.h"
#include "LeftView.h"
#include "CatalogLibrary.h"
#include "LibraryWindow.h"
#include "MainFrame.h"
#include "MainMenu.h"
#include "QuorrinDoc.h"
#include "QuorrinProduct.h"
#include "ReadStatusDlg.h"
#include "RecentFileList.h"
#include "SearchCommand.h"
#include "SearchResultView.h"
#include "FindStatusDlg.h"
#include "NativePath.h"
#include "ViewerPrompts.h"
#include "ViewerStrings.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QThread>

#include <chrono>

#include <sys/stat.h>

namespace {
QString Text(std::u16string_view text) { return QString::fromStdU16String(std::u16string(text)); }

const QString TEXT_NOT_A_CATALOG = QStringLiteral("カタログファイル (*.qdx) 以外は開けません: %1");
const QString TEXT_NAME_NOT_EXACT = QStringLiteral(
    "ファイル名に文字として読めないバイトが含まれているため、ここからは開けません。"
    "コマンドラインで指定してください: %1");

// A line break inside a saved name is stored as a control picture (␊, ␍). The CJK fonts
// and the usual desktop fonts have none; when the system's own font fallback finds none
// either, a name would show an empty box: the application font then gets a family behind
// its own that has them.
bool ShowsLineBreakSymbols(const QFont& font)
{
    QTextLayout layout(QStringLiteral("\u240A\u240D"), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int glyphs = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        for (quint32 glyph : run.glyphIndexes()) {
            if (glyph == 0)  // the font's empty box
                return false;
            ++glyphs;
        }
    }
    return glyphs == 2;
}

void AddNameSymbolFallback()
{
    QFont font = QApplication::font();
    if (ShowsLineBreakSymbols(font))
        return;
    QStringList families = font.families();
    if (families.isEmpty())
        families << font.family();
    // Only a family that is there: fontconfig would answer for a missing one with another.
    const QString fallback = QStringLiteral("FreeSans");
    if (families.contains(fallback) || QRawFont::fromFont(QFont(fallback)).familyName() != fallback)
        return;
    families << fallback;
    font.setFamilies(families);
    QApplication::setFont(font);
}
}  // namespace

CViewerCommandLine::CViewerCommandLine(int argc, char** argv)
{
    if (argc > 1 && argv[1])
        m_strFileName = argv[1];
}

int RunQuorrin(int argc, char** argv, IViewerPrompts& prompts, IClipboard& clipboard)
{
    CQuorrinApp theApp(prompts, clipboard);
    if (!theApp.InitInstance(CViewerCommandLine(argc, argv)))
        return 1;
    return QApplication::exec();
}

CQuorrinApp::CQuorrinApp(IViewerPrompts& prompts, IClipboard& clipboard)
    : m_prompts(prompts), m_clipboard(clipboard), m_pRecent(std::make_unique<CRecentFileList>(RECENT_FILE_COUNT)),
      m_pReadStatusDlg(std::make_unique<CReadStatusDlg>())
{
    m_pRecent->ReadList();
    m_pDoc = std::make_unique<CQuorrinDoc>(*this);
    m_pDoc->SetLoadProgress(m_pReadStatusDlg.get());
    CSearchCommand::CHooks hooks;
    hooks.m_postCommand = [this](uint32_t id) { PostCommand(id); };
    hooks.m_showStatus = [this](uint32_t id) { ShowStatus(id); };
    hooks.m_searchStarting = [this] {
        m_searchClock.start();
        if (m_pFrame)
            m_pFrame->SearchView()->OnSearchStarting();
    };
    hooks.m_setBusy = [this](bool busy) {
        if (m_pFrame)
            m_pFrame->SetSearchBusy(busy);
        // Files dropped during the search open once it has ended.
        if (!busy)
            QMetaObject::invokeMethod(this, &CQuorrinApp::OpenNextDropped, Qt::QueuedConnection);
    };
    hooks.m_mainWindow = [this]() -> QWidget* { return m_pFrame.get(); };
    m_pSearch = std::make_unique<CSearchCommand>(*m_pDoc, m_prompts, std::move(hooks), m_testOptions);
    connect(m_pSearch.get(), &CSearchCommand::SearchFinished, this, [this] {
        if (m_pFrame)
            m_pFrame->ShowSearchSummary(m_pDoc->m_searchResults.GetCount(),
                                        std::chrono::milliseconds(m_searchClock.elapsed()),
                                        m_pDoc->WasSearchCancelled());
    });
    m_pDocCommands = std::make_unique<CDocumentCommands>(*m_pDoc, *m_pSearch, [this] {
        m_bLoadPending = false;
        JumpAfterLoad();
        if (m_queuedHit) {
            auto hit = std::move(*m_queuedHit);
            m_queuedHit.reset();
            QMetaObject::invokeMethod(
                this, [this, hit = std::move(hit)] { OpenLibraryHit(hit.first, hit.second); }, Qt::QueuedConnection);
        }
        // The next dropped file opens once this handler has returned.
        QMetaObject::invokeMethod(this, &CQuorrinApp::OpenNextDropped, Qt::QueuedConnection);
    });

    m_pCompare = std::make_unique<CCompareCommand>(
        *m_pDoc, m_prompts, [this]() -> QWidget* { return m_pFrame.get(); },
        [this] { return QFileInfo(m_strDocPath).fileName(); });
    connect(m_pCompare.get(), &CCompareCommand::Finished, this, [this] {
        // Files dropped during the comparison open once it has ended.
        QMetaObject::invokeMethod(this, &CQuorrinApp::OpenNextDropped, Qt::QueuedConnection);
    });

    OnCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    OnCommand(ID_FILE_COMPARE, [this] { m_pCompare->OnCompare(); });
    OnUpdateCommand(ID_FILE_COMPARE,
                    [this](CCmdUI& ui) { ui.Enable(m_pDoc->GetState() == CQuorrinDoc::State::ready && !IsBusy()); });
    OnCommand(ID_FILE_VERIFY, [this] { m_pCompare->OnVerify(m_testOptions.m_pSystemPaths); });
    OnUpdateCommand(ID_FILE_VERIFY,
                    [this](CCmdUI& ui) { ui.Enable(m_pDoc->GetState() == CQuorrinDoc::State::ready && !IsBusy()); });
    for (int i = 0; i < RECENT_FILE_COUNT; ++i) {
        OnCommand(ID_FILE_MRU_FILE1 + uint32_t(i), [this, i] { OnOpenRecentFile(i); });
        OnUpdateCommand(ID_FILE_MRU_FILE1 + uint32_t(i),
                        [this, i](CCmdUI& ui) { ui.Enable(i < m_pRecent->Paths().size()); });
    }
    OnCommand(ID_APP_EXIT, [this] {
        if (m_pFrame)
            m_pFrame->close();
    });
    OnCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    OnCommand(ID_LIBRARY, [this] { OnLibrary(); });
    OnCommand(ID_FILE_DUPLICATES, [this] { ShowDuplicates(); });
    OnCommand(ID_FIND_COPIES, [this] { OnFindCopies(); });
    OnUpdateCommand(ID_FIND_COPIES,
                    [this](CCmdUI& ui) { ui.Enable(m_pDoc->GetState() == CQuorrinDoc::State::ready && !IsBusy()); });
}

CQuorrinApp::~CQuorrinApp()
{
    m_bClosing = true;
    // The library window's jobs stop before anything else goes. The progress dialogs may be
    // children of the frame: they go first. The comparison reads the tree, so it ends before
    // the tree goes.
    m_pDuplicatesWindow.reset();
    m_pCopiesWindow.reset();
    m_pLibraryWindow.reset();
    m_pCompare.reset();
    m_pSearch.reset();
    m_pDoc->StopLoad();
    m_pFrame.reset();
    m_pDocCommands.reset();
    m_pDoc->SetLoadProgress(nullptr);
    m_pDoc.reset();
}

bool CQuorrinApp::InitInstance(const QStringList& arguments)
{
    CViewerCommandLine cmdInfo;
    if (arguments.size() > 1 && !arguments[1].isEmpty() && !PickedPathBytes(arguments[1], cmdInfo.m_strFileName)) {
        m_prompts.MessageBox(nullptr, Text(APP_TITLE), TEXT_NAME_NOT_EXACT.arg(arguments[1]),
                             IViewerPrompts::Icon::ICON_EXCLAMATION);
        return false;
    }
    return InitInstance(cmdInfo);
}

bool CQuorrinApp::InitInstance(const CViewerCommandLine& cmdInfo)
{
    AddNameSymbolFallback();
    m_pFrame = std::make_unique<CMainFrame>(*this, *this, *m_pDoc, *m_pDocCommands, m_prompts, m_clipboard);
    m_pFrame->setWindowIcon(QuorrinProduct::AppIcon());
    RefreshRecentMenu();
    if (cmdInfo.m_strFileName.empty()) {
        m_pDoc->OnNewDocument();
    } else if (!OpenDocumentFile(cmdInfo.m_strFileName)) {
        return false;
    }
    m_pFrame->LeftView()->OnInitialUpdate();
    m_pFrame->ListView()->OnInitialUpdate();
    m_pFrame->SearchView()->OnInitialUpdate();
    m_pFrame->setWindowTitle(WindowTitle());
    if (!m_testOptions.m_bHideMainWindow) {
        m_pFrame->show();
        m_pFrame->repaint();
        m_pFrame->LeftView()->setFocus(Qt::OtherFocusReason);
    }
    m_pFrame->UpdateCommandUI();
    return true;
}

QString CQuorrinApp::WindowTitle() const
{
    const QString name = m_strDocPath.isEmpty() ? QStringLiteral("無題") : QFileInfo(m_strDocPath).fileName();
    return name + QStringLiteral(" - ") + Text(APP_TITLE);
}

bool CQuorrinApp::IsBusy() const { return m_pDoc->IsBusy() || m_bLoadPending || m_pCompare->IsRunning(); }

bool CQuorrinApp::OpenDocumentFile(const std::string& path)
{
    if (IsBusy() || m_bClosing)
        return false;
    // A folder, a pipe or a device never holds a catalog, and opening a pipe would wait for
    // a writer: they are refused before the document tries them.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        ShowRefusal(TEXT_NOT_A_CATALOG.arg(DisplayPath(path)) + NotRegularFileLine(path, st.st_mode));
        return false;
    }
    if (!m_pDoc->OnOpenDocument(path))
        return false;
    m_bLoadPending = true;
    // The comparison's jumps would go into the new catalog.
    m_pCompare->CloseWindow();
    const QString shown = DisplayPath(path);
    m_strDocPath = QFileInfo(shown).absoluteFilePath();
    // The list keeps text; a path whose text names another file stays out of it.
    if (HasExactText(path)) {
        m_pRecent->Add(shown);
        RefreshRecentMenu();
    }
    if (m_pFrame)
        m_pFrame->setWindowTitle(WindowTitle());
    return true;
}

bool CQuorrinApp::OpenDocumentFile(const QString& path)
{
    if (IsBusy() || m_bClosing)
        return false;
    std::string bytes;
    if (!PickedPathBytes(path, bytes)) {
        ShowRefusal(TEXT_NAME_NOT_EXACT.arg(path));
        return false;
    }
    return OpenDocumentFile(bytes);
}

void CQuorrinApp::ShowRefusal(const QString& text)
{
    // As the load-failure report shows it.
    m_prompts.MessageBox(m_pFrame.get(), Text(APP_TITLE), text, IViewerPrompts::Icon::ICON_EXCLAMATION);
}

void CQuorrinApp::OpenDroppedFiles(const std::vector<std::string>& paths)
{
    m_dropped.insert(m_dropped.end(), paths.begin(), paths.end());
    OpenNextDropped();
}

void CQuorrinApp::OpenNextDropped()
{
    // A file that cannot be opened has said so; the next one is tried at once. While a
    // load or a search runs the queue waits for its end.
    while (!m_dropped.empty() && !IsBusy() && !m_bClosing) {
        const std::string path = m_dropped.front();
        m_dropped.pop_front();
        if (OpenDocumentFile(path))
            return;
    }
}

void CQuorrinApp::OnFrameClosing()
{
    m_bClosing = true;
    m_dropped.clear();
    m_pCompare->Stop();
    m_pCompare->CloseWindow();
    m_pSearch->Stop();
    m_pDoc->StopLoad();
    m_pendingJump.reset();
    m_queuedHit.reset();
    if (m_pLibraryWindow) {
        m_pLibraryWindow->StopJobs();
        m_pLibraryWindow->close();
    }
    // Closing stops their searches and waits for them.
    if (m_pDuplicatesWindow)
        m_pDuplicatesWindow->close();
    if (m_pCopiesWindow)
        m_pCopiesWindow->close();
    m_pReadStatusDlg->StopTimer();
    m_pReadStatusDlg->hide();
}

void CQuorrinApp::OnFileOpen()
{
    QString path;
    if (m_prompts.PickOpenFile(m_pFrame.get(), path))
        OpenDocumentFile(path);
}

void CQuorrinApp::OnOpenRecentFile(int index)
{
    const QString path = m_pRecent->Paths().value(index);
    if (path.isEmpty())
        return;
    if (!OpenDocumentFile(path) && !IsBusy()) {
        // A recent file that can no longer be opened leaves the list.
        m_pRecent->Remove(index);
        RefreshRecentMenu();
    }
}

void CQuorrinApp::OnAppAbout()
{
    CAboutDlg dialog(QuorrinProduct::ProductName(), QuorrinProduct::VersionMajor(), QuorrinProduct::VersionMinor(),
                     QuorrinProduct::AppIcon(), m_pFrame.get());
    dialog.exec();
}

void CQuorrinApp::OnLibrary()
{
    if (!m_pLibraryWindow) {
        m_pLibraryWindow = std::make_unique<CLibraryWindow>(*this, m_prompts, CCatalogLibrary::DefaultFolder());
        if (m_pFrame) {
            // Over the middle of the main window, whose hits it opens.
            QRect place(QPoint(), m_pLibraryWindow->size());
            place.moveCenter(m_pFrame->geometry().center());
            m_pLibraryWindow->move(place.topLeft());
        }
        m_pLibraryWindow->show();
        m_pLibraryWindow->OpenLibrary();
    } else if (!m_pLibraryWindow->IsLibraryOpen() || m_pLibraryWindow->isHidden()) {
        m_pLibraryWindow->show();
        m_pLibraryWindow->OpenLibrary();  // a second try, and the catalog files looked at again
    }
    m_pLibraryWindow->raise();
    m_pLibraryWindow->activateWindow();
}

void CQuorrinApp::ShowOverFrame(QWidget& window, bool first)
{
    if (first && m_pFrame) {
        QRect place(QPoint(), window.size());
        place.moveCenter(m_pFrame->geometry().center());
        window.move(place.topLeft());
    }
    window.show();
    window.raise();
    window.activateWindow();
}

CDuplicatesWindow& CQuorrinApp::ShowDuplicates()
{
    const bool first = !m_pDuplicatesWindow;
    if (first) {
        CDuplicatesWindow::CSources sources;
        sources.m_strLibraryFolder = CCatalogLibrary::DefaultFolder();
        sources.m_selected = [this] {
            return m_pLibraryWindow ? m_pLibraryWindow->SelectedCatalogs() : std::vector<CLibraryCatalog>();
        };
        sources.m_openCatalog = [this] {
            return m_pDoc->GetState() == CQuorrinDoc::State::ready ? m_pDoc->m_strLoadPath : std::string();
        };
        m_pDuplicatesWindow = std::make_unique<CDuplicatesWindow>(*this, m_prompts, std::move(sources));
    }
    ShowOverFrame(*m_pDuplicatesWindow, first);
    return *m_pDuplicatesWindow;
}

void CQuorrinApp::ShowDuplicatesOfSelection()
{
    if (!m_bClosing)
        ShowDuplicates().SetScope(CDuplicatesWindow::Scope::selected);
}

void CQuorrinApp::OnFindCopies()
{
    if (m_pDoc->GetState() != CQuorrinDoc::State::ready || IsBusy())
        return;
    // The folder as the path bar names it; the top folder is the whole catalog.
    const std::u16string folder = m_pDoc->m_pCurrentFolder ? m_pDoc->m_pCurrentFolder->GetFullPath() : std::u16string();
    const bool first = !m_pCopiesWindow;
    if (first)
        m_pCopiesWindow = std::make_unique<CCopiesWindow>(*this, m_prompts, CCatalogLibrary::DefaultFolder());
    ShowOverFrame(*m_pCopiesWindow, first);
    m_pCopiesWindow->Ask(m_pDoc->m_strLoadPath, folder);
}

void CQuorrinApp::OpenLibraryHit(const std::string& catalogPath, const std::u16string& hitPath)
{
    if (m_bClosing)
        return;
    if (m_bLoadPending) {
        m_queuedHit.emplace(catalogPath, hitPath);
        return;
    }
    if (IsBusy()) {
        Beep();
        return;
    }
    if (m_pFrame) {
        m_pFrame->raise();
        m_pFrame->activateWindow();
    }
    // The catalog shown already: jump at once. A jump that fails there may be to a catalog
    // replaced since it was loaded; it is loaded again.
    if (m_pDoc->GetState() == CQuorrinDoc::State::ready && m_pDoc->m_strLoadPath == catalogPath &&
        m_pDoc->JumpToPath(hitPath))
        return;
    if (OpenDocumentFile(catalogPath))
        m_pendingJump = hitPath;
}

void CQuorrinApp::JumpAfterLoad()
{
    if (!m_pendingJump)
        return;
    const std::u16string path = std::move(*m_pendingJump);
    m_pendingJump.reset();
    // A load that failed has said why.
    if (m_pDoc->GetState() != CQuorrinDoc::State::ready)
        return;
    if (!m_pDoc->JumpToPath(path))
        m_prompts.MessageBox(m_pFrame.get(), Text(APP_TITLE), Text(TEXT_PATH_NOT_FOUND),
                             IViewerPrompts::Icon::ICON_NONE);
}

void CQuorrinApp::RefreshRecentMenu()
{
    if (!m_pFrame)
        return;
    QStringList texts;
    for (int i = 0; i < m_pRecent->Paths().size(); ++i)
        texts << m_pRecent->MenuText(i);
    m_pFrame->Menu().SetRecentFiles(texts);
}

// ---- IDocumentHost ----

void CQuorrinApp::PostCommand(uint32_t id)
{
    // Any thread. Queued to this object, so the order is kept and the commands of a
    // document that is gone are dropped with it.
    QMetaObject::invokeMethod(
        this, [this, id] { DispatchCommand(id); }, Qt::QueuedConnection);
}

void CQuorrinApp::DispatchCommand(uint32_t id)
{
    if (m_bClosing)
        return;
    if (m_pFrame)
        m_pFrame->RouteCommand(id);
    else
        m_pDocCommands->ExecuteCommand(id);
}

void CQuorrinApp::ReportLoadFailure(std::u16string_view text)
{
    const QString message = Text(text);
    auto show = [this, message] {
        if (!m_bClosing)
            m_prompts.MessageBox(m_pFrame.get(), Text(APP_TITLE), message, IViewerPrompts::Icon::ICON_EXCLAMATION);
    };
    if (QThread::currentThread() == thread())
        show();
    else
        QMetaObject::invokeMethod(this, show, Qt::QueuedConnection);
}

void CQuorrinApp::ReportLoadWarning(std::u16string_view text)
{
    if (!m_bClosing)
        m_prompts.MessageBox(m_pFrame.get(), Text(APP_TITLE), Text(text), IViewerPrompts::Icon::ICON_EXCLAMATION);
}

void CQuorrinApp::ShowStatus(uint32_t stringId)
{
    if (m_pFrame)
        m_pFrame->OnShowStatus(stringId);
}

void CQuorrinApp::Beep() { m_prompts.Beep(IViewerPrompts::BeepKind::BEEP_ERROR); }
