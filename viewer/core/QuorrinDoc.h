#pragma once
// The viewer's one document: the loaded folder tree, the selected folder, the
// hits of the last search, and the two background jobs that fill them: the load, which
// reads a catalog into a tree of its own, and the search walk, which collects hits
// into a list of its own. Also path navigation as an operation on the document.
//
// State. The document is in one state at a time (GetState): empty, loading, ready or
// searching; the windows enable their commands from it.
//
// Threads. Everything here runs on the user-interface thread except the workers of the two
// jobs (CBackgroundJob). A worker writes only into its job's result and counters; the
// document takes the finished tree (on ID_LOAD_FINISHED) or hit list (FinishSearch) in one
// hand-over, and meanwhile the user-interface thread reads only the job's counters. While
// searching, the walk reads the tree and the current folder, which nothing changes then.
// The document never outlives a worker: the destructor, StopLoad and StopSearch cancel the
// job and wait for it.
//
// Ownership. The document owns the tree (m_pRootFolder; the root owns the tree's arena) and
// the result list. m_pCurrentFolder, the records of m_searchResults and the views'
// pointers are non-owning pointers into the tree, valid until the contents are reset
// (DeleteContents, or an accepted open: see IDocumentView::OnLoadStarting). The host, the
// views and the load progress display are not owned and must outlive the document (or, for
// views and the progress display, be removed first).

#include "BackgroundJob.h"
#include "ExtensionBlock.h"
#include "ProgressCounters.h"
#include "SearchFilter.h"
#include "SearchResultList.h"
#include "ViewerCoreTestOptions.h"
#include "ViewerIds.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CCatalogReader;
class CFolderInfo;
class CNamePattern;
class CObject;
class IDocumentHost;
class ILoadProgress;
class IDocumentView;

class CQuorrinDoc {
public:
    explicit CQuorrinDoc(IDocumentHost& host);
    // Stops a running load and waits for its thread, then deletes the tree.
    ~CQuorrinDoc();
    CQuorrinDoc(const CQuorrinDoc&) = delete;
    CQuorrinDoc& operator=(const CQuorrinDoc&) = delete;

    // ---- document operations (user-interface thread) ----

    enum class State {
        empty,      // no tree, no job
        loading,    // from an accepted open until its ID_LOAD_FINISHED has been handled
        ready,      // a tree, no job
        searching,  // from BeginSearch until FinishSearch or StopSearch
    };
    State GetState() const
    {
        if (m_job != Job::none)
            return m_job == Job::load ? State::loading : State::searching;
        return m_pRootFolder ? State::ready : State::empty;
    }

    // Clears the contents. False (and nothing done) while loading or searching.
    bool OnNewDocument();
    // Checks that path can be opened for reading; on failure shows the load-failure report
    // (the file error's text) and returns false, leaving everything as it was. Otherwise
    // tells the views OnLoadStarting, clears the current folder and the search results,
    // and starts the load job (state loading); true means the load has started. Refused
    // (false, nothing shown) while loading or searching: the windows grey Open meanwhile
    // and queue dropped files until the document is ready again.
    bool OnOpenDocument(const std::string& path);
    // Deletes the tree and its extras; m_pRootFolder and m_pCurrentFolder become null, the
    // result list empty. m_strFileName and m_nStatusMessageId stay. Not during a load.
    void DeleteContents();
    // The internal commands ID_LOAD_STARTED .. ID_LOAD_FINISHED that the load posted
    // (through IDocumentHost::PostCommand). On ID_LOAD_FINISHED the document takes the
    // load's tree. Returns false for any other id.
    bool OnCommand(uint32_t id);
    bool IsLoading() const { return m_job == Job::load; }
    // Loading or searching: the tree or the result list belongs to a job.
    bool IsBusy() const { return m_job != Job::none; }
    // Asks a running load to stop and waits for it (closing the program). The partly read
    // tree is discarded; the document ends empty and the stopped load posts nothing more.
    // Does nothing when no load runs.
    void StopLoad();

    // ---- views (user-interface thread) ----

    void AddView(IDocumentView* view);
    void RemoveView(IDocumentView* view);
    // Calls OnUpdate of every registered view except sender, in registration order.
    void UpdateAllViews(IDocumentView* sender, UpdateHint hint, CObject* hintObject);
    // The load progress dialog the document drives; may be null.
    // The load progress window, which then shows this document's load counters.
    void SetLoadProgress(ILoadProgress* progress);
    // What the running (or last) load has read, against the header's totals. Any thread.
    const CProgressCounters& GetLoadProgress() const { return m_loadJob.Progress(); }

    // ---- search (user-interface thread) ----

    // ready -> searching, while the windows ask for the options; false (nothing changes)
    // in any other state.
    bool BeginSearch();
    // While searching: clears the result list and starts the walk as a background job
    // (see RunSearch for what it finds); finished() is the worker's last act (queue, never
    // wait). Throws std::system_error when no thread can be started (still searching).
    // filter narrows the hits (see RunSearch); cancelled: the user cancelled before the walk
    // began (it stops at its first check).
    void StartSearch(const std::u16string& searchText, SearchType searchType, SearchScope searchScope,
                     std::function<void()> finished, CSearchFilter filter = {}, bool cancelled = false);
    // The same with a pattern prepared from the text and the matching options
    // (PrepareSearchPattern); the walk owns its copy.
    void StartSearch(CNamePattern pattern, SearchType searchType, SearchScope searchScope,
                     std::function<void()> finished, CSearchFilter filter = {}, bool cancelled = false);
    // A walk was started and its hits not yet taken or dropped.
    bool IsSearchRunning() const { return m_searchJob.IsRunning(); }
    // Asks the walk to stop; it ends soon and keeps the hits found so far. Any thread.
    void CancelSearch() { m_searchJob.Cancel(); }
    // The walk's counters: m_found is the number of hits so far. Any thread.
    const CProgressCounters& GetSearchProgress() const { return m_searchJob.Progress(); }
    // After the walk's finished(): takes its hits into m_searchResults; searching -> ready.
    void FinishSearch();
    // Whether the last finished walk was asked to stop (its hits are the ones found so far).
    bool WasSearchCancelled() const { return m_bSearchCancelled; }
    // Ends a search without taking hits: stops a running walk and drops what it found;
    // searching -> ready. Does nothing in other states.
    void StopSearch();

    // The walk itself, on the calling thread, into m_searchResults (cleared first): from the
    // root (SCOPE_ALL) or the current folder (the root when there is none), testing file
    // names, folder names or both (SEARCH_*). Does nothing when no tree is loaded. cancel is
    // polled before every file and folder. Only when ready. Only hits that filter passes are
    // kept (an empty filter passes everything); with a filter an empty searchText takes
    // every name, as "*" does.
    void RunSearch(std::u16string_view searchText, SearchType searchType, SearchScope searchScope,
                   const std::atomic<bool>& cancel, const CSearchFilter& filter = {});
    void RunSearch(const CNamePattern& pattern, SearchType searchType, SearchScope searchScope,
                   const std::atomic<bool>& cancel, const CSearchFilter& filter = {});
    // The walk below folder; appends hits to m_searchResults.
    void SearchFolder(CFolderInfo& folder, const CNamePattern& pattern, bool testFolders, bool testFiles,
                      const std::atomic<bool>& cancel);
    static bool MatchName(std::u16string_view pattern, std::u16string_view name);

    // ---- path navigation (user-interface thread, not during a load) ----

    // No tree: the error beep, false. A path that names a folder or file: the views get
    // HINT_JUMP_TO with a CSearchResult naming it, true. Otherwise false (the caller shows
    // "指定のフォルダ/ファイルは存在しません"). A path of backslashes only names the top folder.
    bool JumpToPath(const std::u16string& path);

    // Before a load starts (ViewerCoreTestOptions.h).
    void SetTestOptions(CViewerCoreTestOptions options) { m_testOptions = options; }

    // ---- fields ----

    std::unique_ptr<CFolderInfo> m_pRootFolder;  // owned; null while nothing is loaded
    // What the loaded catalog holds after its tree: its volume facts, and where its hash
    // section lies with its counts (the hashes themselves are read where they are needed).
    // Empty for a catalog without an intact block; they go with the tree.
    CCatalogExtras m_catalogExtras;
    std::optional<CHashCoverage> m_hashCoverage;
    std::u16string m_strFileName;             // name and extension of the loaded file
    CFolderInfo* m_pCurrentFolder = nullptr;  // not owned; set by the folder tree view
    CSearchResultList m_searchResults;        // hits of the last search
    std::string m_strLoadPath;                // the file being opened
    uint32_t m_nStatusMessageId = 0;          // 37000, 37001 or 57345 once set

private:
    // What a load hands over when it has ended.
    struct CLoadResult {
        std::unique_ptr<CFolderInfo> m_pRoot;  // null when the file was empty or the load failed
        std::u16string m_strFileName;          // set once the header was read
        CBlockContents m_block;                // the extension block after the tree
        bool m_bOpened = false;                // the previous tree went (ID_LOAD_STARTED)
        bool m_bHeaderRead = false;
    };
    CLoadResult Load(const std::string& path, const std::atomic<bool>& cancel, CProgressCounters& progress);
    void DropExtras();
    // Waits the load's pause, or throws CCancelledException as soon as cancel is set.
    void Pause(const std::atomic<bool>& cancel) const;
    std::unique_ptr<CSearchResultList> Walk(const CNamePattern& pattern, SearchType searchType, SearchScope searchScope,
                                            const CSearchFilter& filter, const std::atomic<bool>& cancel,
                                            CProgressCounters& progress) const;

    IDocumentHost& m_host;
    ILoadProgress* m_pLoadProgress = nullptr;
    std::vector<IDocumentView*> m_views;
    enum class Job { none, load, search };
    Job m_job = Job::none;  // the job the state is in; empty and ready follow from the tree
    bool m_bSearchCancelled = false;
    CViewerCoreTestOptions m_testOptions;

    // Last members: their destructors stop the workers before anything they use goes.
    CBackgroundJob<CLoadResult> m_loadJob;
    CBackgroundJob<std::unique_ptr<CSearchResultList>> m_searchJob;
};
