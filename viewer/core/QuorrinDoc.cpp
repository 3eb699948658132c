#include "QuorrinDoc.h"

#include "ArchiveException.h"
#include "CatalogReader.h"
#include "DamagedCatalog.h"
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
#include <chrono>
#include <system_error>

CQuorrinDoc::CQuorrinDoc(IDocumentHost& host) : m_host(host) {}

CQuorrinDoc::~CQuorrinDoc()
{
    // Both workers use this object, and the search also reads the tree, so they are stopped before
    // anything is freed.
    m_searchJob.Stop();
    StopLoad();
    DeleteContents();
}

bool CQuorrinDoc::OnNewDocument()
{
    if (IsBusy())
        return false;
    DeleteContents();
    return true;
}

void CQuorrinDoc::DeleteContents()
{
    m_pCurrentFolder = nullptr;
    m_searchResults.RemoveAll();
    m_pRootFolder.reset();
    DropExtras();
}

void CQuorrinDoc::DropExtras()
{
    m_catalogExtras = {};
    m_hashCoverage.reset();
}

bool CQuorrinDoc::OnOpenDocument(const std::string& path)
{
    // Also refused until the last load's ID_LOAD_FINISHED has been handled: that command
    // belongs to the old load.
    if (IsBusy())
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
    // The worker only posts to this thread, so nothing it sends is handled before the views
    // below have let go of the tree; started first, a load without a thread changes nothing.
    try {
        m_loadJob.Start([this, path](const std::atomic<bool>& cancel,
                                     CProgressCounters& progress) { return Load(path, cancel, progress); },
                        [this] {
                            if (!m_loadJob.IsCancelRequested())
                                m_host.PostCommand(ID_LOAD_FINISHED);
                        });
    } catch (const std::system_error&) {
        m_host.ReportLoadFailure(std::u16string(TEXT_NO_THREAD));
        return false;
    }
    // From here on no view may keep a pointer into the tree: it goes when the load starts.
    for (IDocumentView* view : m_views)
        view->OnLoadStarting();
    m_pCurrentFolder = nullptr;
    m_searchResults.RemoveAll();
    m_strLoadPath = path;
    m_job = Job::load;
    return true;
}

// On the load's worker: reads into a tree of its own and only posts to the document.
CQuorrinDoc::CLoadResult CQuorrinDoc::Load(const std::string& path, const std::atomic<bool>& cancel,
                                           CProgressCounters& progress)
{
    CLoadResult result;
    CCatalogReader reader(&cancel, &progress);
    std::u16string message;
    LoadStatus status = LoadStatus::loaded;
    try {
        reader.Open(path);
        result.m_bOpened = true;
        m_host.PostCommand(ID_LOAD_STARTED);
        if (reader.Length() != 0) {
            result.m_pRoot = std::make_unique<CFolderInfo>();
            reader.ReadHeader();
            const size_t slash = path.rfind('/');
            result.m_strFileName = Utf8ToUtf16(slash == std::string::npos ? path : path.substr(slash + 1));
            result.m_bHeaderRead = true;
            m_host.PostCommand(ID_LOAD_READING);
            Pause(cancel);
            reader.ReadTree(*result.m_pRoot);
            result.m_block = reader.ReadExtras(ExtrasWanted::coverage);
            m_host.PostCommand(ID_LOAD_TREE_READ);
            Pause(cancel);
        }
        reader.Close();
    } catch (...) {
        reader.Close();
        status = ClassifyLoadError(message);
        result.m_pRoot.reset();  // the partly read tree is discarded
        if (status == LoadStatus::badFormat)
            message = DamagedCatalogMessage(path);  // which file, and what is wrong with it
    }
    if (status != LoadStatus::loaded && status != LoadStatus::cancelled)
        m_host.ReportLoadFailure(message);
    return result;
}

void CQuorrinDoc::Pause(const std::atomic<bool>& cancel) const
{
    // Short steps, so a stop is noticed at once without anything to wake the worker.
    constexpr auto STEP = std::chrono::milliseconds(5);
    constexpr auto PAUSE = std::chrono::milliseconds(100);
    const auto end = std::chrono::steady_clock::now() + m_testOptions.m_loadPause.value_or(PAUSE);
    for (;;) {
        if (cancel.load(std::memory_order_relaxed))
            throw CCancelledException();
        const auto now = std::chrono::steady_clock::now();
        if (now >= end)
            return;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(STEP, end - now));
    }
}

void CQuorrinDoc::StopLoad()
{
    if (!m_loadJob.IsRunning())
        return;
    m_loadJob.Stop();
    // The former tree goes too, whether or not ID_LOAD_STARTED was handled before the stop.
    // OnOpenDocument has already cleared the pointers and hits that referred to it.
    m_pRootFolder.reset();
    m_job = Job::none;
}

void CQuorrinDoc::SetLoadProgress(ILoadProgress* progress)
{
    m_pLoadProgress = progress;
    // The display reads the job's own counters, which the worker updates. Null is allowed and
    // means no display, which is why the command handlers test the pointer.
    if (m_pLoadProgress)
        m_pLoadProgress->Watch(&m_loadJob.Progress());
}

bool CQuorrinDoc::OnCommand(uint32_t id)
{
    switch (id) {
    case ID_LOAD_STARTED:
        // The file opens: the previous tree goes (the views dropped their pointers when the
        // open was accepted).
        m_pRootFolder.reset();
        DropExtras();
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
    case ID_LOAD_FINISHED: {
        // The load posts this as its last act: the one hand-over of its tree.
        if (!m_loadJob.IsRunning())
            return true;
        CLoadResult result = m_loadJob.TakeResult();
        if (result.m_bOpened) {  // a file that could not be opened leaves the tree as it was
            m_pRootFolder = std::move(result.m_pRoot);
            m_catalogExtras = std::move(result.m_block.m_extras);
            m_hashCoverage = result.m_block.m_coverage;
        }
        if (result.m_bHeaderRead)
            m_strFileName = std::move(result.m_strFileName);
        m_job = Job::none;
        UpdateAllViews(nullptr, UpdateHint::HINT_REFRESH_ALL, nullptr);
        if (m_pLoadProgress) {
            m_pLoadProgress->StopTimer();
            m_pLoadProgress->Hide();
        }
        m_nStatusMessageId = AFX_IDS_IDLEMESSAGE;
        m_host.ShowStatus(m_nStatusMessageId);
        // Once, after the tree is shown: what is wrong after it does not keep it from view.
        if (const std::u16string_view warning = BlockWarningText(result.m_block.m_verdict);
            m_pRootFolder && !warning.empty())
            m_host.ReportLoadWarning(warning);
        return true;
    }
    default:
        return false;
    }
}

// A view already registered is not added again, so one update reaches it once.
void CQuorrinDoc::AddView(IDocumentView* view)
{
    if (std::find(m_views.begin(), m_views.end(), view) == m_views.end())
        m_views.push_back(view);
}

void CQuorrinDoc::RemoveView(IDocumentView* view) { std::erase(m_views, view); }

// The sender is skipped, as it made the change; a null sender means that all registered views are
// told.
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
                            const std::atomic<bool>& cancel, const CSearchFilter& filter)
{
    if (!m_pRootFolder)
        return;
    RunSearch(CNamePattern(MakeSearchPattern(searchText)), searchType, searchScope, cancel, filter);
}

// Runs on the calling thread and returns when the walk is over. Without a tree the former hits
// stay; otherwise the new list replaces them as a whole.
void CQuorrinDoc::RunSearch(const CNamePattern& pattern, SearchType searchType, SearchScope searchScope,
                            const std::atomic<bool>& cancel, const CSearchFilter& filter)
{
    if (!m_pRootFolder)
        return;
    CProgressCounters progress;
    m_searchResults = std::move(*Walk(pattern, searchType, searchScope, filter, cancel, progress));
}

std::unique_ptr<CSearchResultList> CQuorrinDoc::Walk(const CNamePattern& pattern, SearchType searchType,
                                                     SearchScope searchScope, const CSearchFilter& filter,
                                                     const std::atomic<bool>& cancel, CProgressCounters& progress) const
{
    auto hits = std::make_unique<CSearchResultList>();
    hits->CountInto(&progress.m_found);
    // With no current folder the current-folder scopes start at the root.
    CFolderInfo* start =
        searchScope == SearchScope::SCOPE_ALL || !m_pCurrentFolder ? m_pRootFolder.get() : m_pCurrentFolder;
    const bool testFiles = searchType == SearchType::SEARCH_FILES || searchType == SearchType::SEARCH_BOTH;
    const bool testFolders = searchType == SearchType::SEARCH_FOLDERS || searchType == SearchType::SEARCH_BOTH;
    ::SearchFolder(*start, pattern, testFolders, testFiles, cancel, *hits, &filter);
    hits->CountInto(nullptr);
    return hits;
}

// Reserves the document for a search before the worker exists. StartSearch does nothing without
// this, and after it FinishSearch or StopSearch has to free m_job again.
bool CQuorrinDoc::BeginSearch()
{
    if (GetState() != State::ready)
        return false;
    m_job = Job::search;
    return true;
}

void CQuorrinDoc::StartSearch(const std::u16string& searchText, SearchType searchType, SearchScope searchScope,
                              std::function<void()> finished, CSearchFilter filter, bool cancelled)
{
    StartSearch(CNamePattern(MakeSearchPattern(searchText)), searchType, searchScope, std::move(finished),
                std::move(filter), cancelled);
}

void CQuorrinDoc::StartSearch(CNamePattern pattern, SearchType searchType, SearchScope searchScope,
                              std::function<void()> finished, CSearchFilter filter, bool cancelled)
{
    // When refused here, finished is not called.
    if (m_job != Job::search || m_searchJob.IsRunning())
        return;
    m_searchResults.RemoveAll();
    // Pattern and filter are moved into the task, so the worker does not depend on the caller's
    // copies. The tree and the current folder are read through this, so they must stay unchanged
    // while the walk runs.
    m_searchJob.Start(
        [this, pattern = std::move(pattern), searchType, searchScope, filter = std::move(filter)](
            const std::atomic<bool>& cancel, CProgressCounters& progress) {
            return Walk(pattern, searchType, searchScope, filter, cancel, progress);
        },
        std::move(finished), cancelled);
}

void CQuorrinDoc::FinishSearch()
{
    if (m_job != Job::search || !m_searchJob.IsRunning())
        return;
    m_bSearchCancelled = m_searchJob.IsCancelRequested();
    try {
        m_searchResults = std::move(*m_searchJob.TakeResult());  // the one hand-over of the hits
        m_bSearchCancelled = m_searchResults.WasCut();           // a cancel after the walk's end cut nothing
    } catch (const std::bad_alloc&) {
        m_searchResults.RemoveAll();  // out of memory in the walk: no hits rather than a crash
        m_bSearchCancelled = true;
    }
    m_job = Job::none;
}

// Drops the worker's hits without taking them. The test of m_job keeps a load's hold on the
// document intact when no search is under way.
void CQuorrinDoc::StopSearch()
{
    m_searchJob.Stop();
    if (m_job == Job::search)
        m_job = Job::none;
}

// Passes the document's own list to the walk without emptying it first, and applies no filter,
// unlike RunSearch.
void CQuorrinDoc::SearchFolder(CFolderInfo& folder, const CNamePattern& pattern, bool testFolders, bool testFiles,
                               const std::atomic<bool>& cancel)
{
    ::SearchFolder(folder, pattern, testFolders, testFiles, cancel, m_searchResults);
}

bool CQuorrinDoc::MatchName(std::u16string_view pattern, std::u16string_view name)
{
    return ::MatchName(pattern, name);
}

bool CQuorrinDoc::JumpToPath(const std::u16string& path)
{
    if (!m_pRootFolder) {
        m_host.Beep();
        return false;
    }
    CJumpTarget target;
    if (!ResolvePath(*m_pRootFolder, path, target))
        return false;
    UpdateAllViews(nullptr, UpdateHint::HINT_JUMP_TO, &target);
    return true;
}
