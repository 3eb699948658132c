#include "QuorrinDoc.h"

#include "ArchiveException.h"
#include "CatalogReader.h"
#include "DocumentHost.h"
#include "DocumentView.h"
#include "FolderInfo.h"
#include "LoadProgress.h"
#include "NameCodec.h"
#include "PathNavigation.h"
#include "SearchEngine.h"
#include "ViewerStrings.h"
#include "WildcardMatch.h"

#include <algorithm>

CQuorrinDoc::CQuorrinDoc(IDocumentHost& host) : m_host(host) {}

CQuorrinDoc::~CQuorrinDoc()
{
    StopLoad();
    DeleteContents();
}

bool CQuorrinDoc::OnNewDocument()
{
    if (IsLoadInProgress())
        return false;
    DeleteContents();
    return true;
}

void CQuorrinDoc::DeleteContents()
{
    m_pCurrentFolder = nullptr;
    m_searchResults.RemoveAll();
    m_pRootFolder.reset();
}

bool CQuorrinDoc::OnOpenDocument(const std::string& path)
{
    // Also refused after the thread cleared the loading flag but before its
    // ID_LOAD_FINISHED has been handled: that command belongs to the old load.
    if (IsLoadInProgress())
        return false;
    try {
        CCatalogReader probe;
        probe.Open(path);
    } catch (...) {
        std::u16string message;
        ClassifyLoadError(message);
        m_host.ReportLoadFailure(message);
        return false;
    }
    // From here on the load thread owns the tree: no view may keep a pointer into it.
    for (IDocumentView* view : m_views)
        view->OnLoadStarting();
    m_pCurrentFolder = nullptr;
    m_searchResults.RemoveAll();
    m_bStopRequested.store(false, std::memory_order_relaxed);
    m_bLoading.store(true, std::memory_order_release);
    m_strLoadPath = path;
    m_loadThread = std::thread(&CQuorrinDoc::LoadThread, this, path);
    return true;
}

void CQuorrinDoc::LoadThread(std::string path)
{
    CCatalogReader reader(&m_bStopRequested, &m_loadProgress);
    bool opened = false;
    std::u16string message;
    LoadStatus status = LoadStatus::loaded;
    try {
        reader.Open(path);
        opened = true;
        m_host.PostCommand(ID_LOAD_STARTED);
        // The previous tree goes; the current folder and the results were cleared by
        // OnOpenDocument on the user-interface thread.
        m_pRootFolder.reset();
        if (reader.Length() != 0)
            Serialize(reader, path);
        reader.Close();
    } catch (...) {
        reader.Close();
        status = ClassifyLoadError(message);
        if (opened)
            m_pRootFolder.reset();  // the partly read tree is discarded
    }
    if (status != LoadStatus::loaded && status != LoadStatus::cancelled)
        m_host.ReportLoadFailure(message);
    m_bLoading.store(false, std::memory_order_release);
    if (!m_bStopRequested.load(std::memory_order_relaxed))
        m_host.PostCommand(ID_LOAD_FINISHED);
}

void CQuorrinDoc::Serialize(CCatalogReader& reader, const std::string& path)
{
    m_pRootFolder = std::make_unique<CFolderInfo>();
    reader.ReadHeader();
    const size_t slash = path.rfind('/');
    m_strFileName = Utf8ToUtf16(slash == std::string::npos ? path : path.substr(slash + 1));
    m_host.PostCommand(ID_LOAD_READING);
    Pause();
    reader.ReadTree(*m_pRootFolder);
    m_host.PostCommand(ID_LOAD_TREE_READ);
    Pause();
}

void CQuorrinDoc::Pause()
{
    std::unique_lock lock(m_stopMutex);
    if (m_stopSignal.wait_for(lock, m_loadPause, [this] { return m_bStopRequested.load(std::memory_order_relaxed); }))
        throw CCancelledException();
}

void CQuorrinDoc::StopLoad()
{
    if (!m_loadThread.joinable())
        return;
    {
        std::lock_guard lock(m_stopMutex);
        m_bStopRequested.store(true, std::memory_order_relaxed);
    }
    m_stopSignal.notify_all();
    m_loadThread.join();
}

void CQuorrinDoc::JoinLoadThread()
{
    if (m_loadThread.joinable())
        m_loadThread.join();
}

void CQuorrinDoc::SetLoadProgress(ILoadProgress* progress)
{
    m_pLoadProgress = progress;
    if (m_pLoadProgress)
        m_pLoadProgress->Watch(&m_loadProgress);
}

bool CQuorrinDoc::OnCommand(uint32_t id)
{
    switch (id) {
    case ID_LOAD_STARTED:
        m_nStatusMessageId = IDS_STATUS_LOADING;
        m_host.ShowStatus(m_nStatusMessageId);
        if (m_pLoadProgress) {
            m_pLoadProgress->SetStatusText(TEXT_LOAD_PREPARING);
            m_pLoadProgress->ClearCounts();
            m_pLoadProgress->Show();
        }
        return true;
    case ID_LOAD_READING:
        if (m_pLoadProgress) {
            m_pLoadProgress->StartTimer();
            m_pLoadProgress->SetStatusText(TEXT_LOAD_READING);
            m_pLoadProgress->RefreshCounts();
        }
        return true;
    case ID_LOAD_TREE_READ:
        if (m_pLoadProgress) {
            m_pLoadProgress->SetStatusText(TEXT_LOAD_SETTING_UP);
            m_pLoadProgress->RefreshCounts();
        }
        return true;
    case ID_LOAD_FINISHED:
        // The thread posts this as its last act; joining makes its writes to the tree
        // visible here and leaves no thread behind.
        JoinLoadThread();
        UpdateAllViews(nullptr, HINT_REFRESH_ALL, nullptr);
        if (m_pLoadProgress) {
            m_pLoadProgress->StopTimer();
            m_pLoadProgress->Hide();
        }
        m_nStatusMessageId = AFX_IDS_IDLEMESSAGE;
        m_host.ShowStatus(m_nStatusMessageId);
        return true;
    default:
        return false;
    }
}

void CQuorrinDoc::AddView(IDocumentView* view)
{
    if (std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void CQuorrinDoc::RemoveView(IDocumentView* view) { std::erase(m_views, view); }

void CQuorrinDoc::UpdateAllViews(IDocumentView* sender, UpdateHint hint, CObject* hintObject)
{
    // A copy: a view may register or unregister views while it is told.
    const std::vector<IDocumentView*> views = m_views;
    for (IDocumentView* view : views) {
        if (view != sender)
            view->OnUpdate(sender, hint, hintObject);
    }
}

void CQuorrinDoc::RunSearch(std::u16string_view searchText, SearchType searchType, SearchScope searchScope,
                            const std::atomic<bool>& cancel)
{
    if (!m_pRootFolder)
        return;
    m_searchResults.RemoveAll();
    // design.md section 6: with no current folder the current-folder scopes start at the root.
    CFolderInfo* start = searchScope == SCOPE_ALL || !m_pCurrentFolder ? m_pRootFolder.get() : m_pCurrentFolder;
    const bool testFiles = searchType == SEARCH_FILES || searchType == SEARCH_BOTH;
    const bool testFolders = searchType == SEARCH_FOLDERS || searchType == SEARCH_BOTH;
    const CNamePattern pattern(MakeSearchPattern(searchText));
    SearchFolder(*start, pattern, testFolders, testFiles, cancel);
}

void CQuorrinDoc::SearchFolder(CFolderInfo& folder, const CNamePattern& pattern, bool testFolders, bool testFiles,
                               const std::atomic<bool>& cancel)
{
    ::SearchFolder(folder, pattern, testFolders, testFiles, cancel, m_searchResults);
}

bool CQuorrinDoc::MatchName(std::u16string_view pattern, std::u16string_view name)
{
    return ::MatchName(pattern, name);
}

bool CQuorrinDoc::JumpToPath(std::u16string path)
{
    if (!m_pRootFolder) {
        m_host.Beep();
        return false;
    }
    CSearchResult target;
    if (!ResolvePath(*m_pRootFolder, path, target))
        return false;
    UpdateAllViews(nullptr, HINT_JUMP_TO, &target);
    return true;
}
