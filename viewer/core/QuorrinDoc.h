#pragma once
// The viewer's one document: the loaded folder tree, the selected folder, the
// hits of the last search, and the load thread that reads a structure file. Also the
// search and path navigation as operations on the document.
//
// Threads. Everything here runs on the user-interface thread except the load thread the
// document starts. From an accepted OnOpenDocument until ID_LOAD_FINISHED has been handled
// (IsLoading() is true in between, except at the very end), m_pRootFolder, m_strFileName
// and the load counters belong to the load thread: the user-interface thread reads only
// the counters and IsLoading(). The document never outlives its load thread: the
// destructor (and StopLoad) asks the load to stop at the next read of the file or at the
// next pause and waits for the thread.
//
// Ownership. The document owns the tree (m_pRootFolder; the root owns the name pool) and
// the result list. m_pCurrentFolder, the records of m_searchResults and the views'
// pointers are non-owning pointers into the tree, valid until the contents are reset
// (DeleteContents, or an accepted open: see IDocumentView::OnLoadStarting). The host, the
// views and the load progress display are not owned and must outlive the document (or, for
// views and the progress display, be removed first).

#include "ProgressCounters.h"
#include "SearchResultList.h"
#include "ViewerIds.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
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

    // Clears the contents. False (and nothing done) while IsLoadInProgress().
    bool OnNewDocument();
    // Checks that path can be opened for reading; on failure shows the load-failure report
    // (the file error's text) and returns false, leaving everything as it was. Otherwise
    // tells the views OnLoadStarting, clears the current folder and the search results,
    // sets the loading flag and starts the load thread; true means the load has started.
    // Refused (false, nothing shown) while IsLoadInProgress(): the windows grey Open
    // meanwhile and queue dropped files until ID_LOAD_FINISHED has been handled.
    bool OnOpenDocument(const std::string& path);
    // Deletes the tree; m_pRootFolder and m_pCurrentFolder become null, the result list
    // empty. m_strFileName and m_nStatusMessageId stay. Not during a load.
    void DeleteContents();
    // The internal commands 40000-40003 that the load thread posted (through
    // IDocumentHost::PostCommand). Returns false for any other id.
    bool OnCommand(uint32_t id);
    // The loading flag: set from an accepted open until the tree has been read or the load
    // failed. Any thread.
    bool IsLoading() const { return m_bLoading.load(std::memory_order_acquire); }
    // A load thread exists whose ID_LOAD_FINISHED has not been handled yet (it may already
    // have cleared the loading flag). Open, New and the recent files wait until this is
    // false. User-interface thread.
    bool IsLoadInProgress() const { return m_loadThread.joinable(); }
    // Asks a running load to stop and waits for its thread (closing the program). The
    // partly read tree is discarded; the document ends Empty and the stopped thread posts
    // nothing more. Does nothing when no load runs.
    void StopLoad();

    // ---- views (user-interface thread) ----

    void AddView(IDocumentView* view);
    void RemoveView(IDocumentView* view);
    // Calls OnUpdate of every registered view except sender, in registration order.
    void UpdateAllViews(IDocumentView* sender, UpdateHint hint, CObject* hintObject);
    // The load progress dialog the document drives; may be null.
    // The load progress window, which then shows this document's load counters.
    void SetLoadProgress(ILoadProgress* progress);
    // What the running (or last) load has read, against the header's totals.
    const CProgressCounters& GetLoadProgress() const { return m_loadProgress; }

    // ---- search (user-interface thread, not during a load) ----

    // Clears the result list and walks from the root (SCOPE_ALL) or the current folder
    // (the root when there is none), testing file names, folder names or both (SEARCH_*).
    // Does nothing when no tree is loaded. cancel is polled before every file and folder.
    void RunSearch(std::u16string_view searchText, SearchType searchType, SearchScope searchScope,
                   const std::atomic<bool>& cancel);
    // The walk below folder; appends hits to m_searchResults.
    void SearchFolder(CFolderInfo& folder, const CNamePattern& pattern, bool testFolders, bool testFiles,
                      const std::atomic<bool>& cancel);
    static bool MatchName(std::u16string_view pattern, std::u16string_view name);

    // ---- path navigation (user-interface thread, not during a load) ----

    // No tree: the error beep, false. A path that names a folder or file: the views get
    // HINT_JUMP_TO with a CSearchResult naming it, true. Otherwise false (the caller shows
    // "指定のフォルダ/ファイルは存在しません"). A path of backslashes only names the top folder.
    bool JumpToPath(std::u16string path);

    // Tests shorten the two 100 ms pauses of the load thread.
    void SetLoadPause(std::chrono::milliseconds pause) { m_loadPause = pause; }

    // ---- fields ----

    std::unique_ptr<CFolderInfo> m_pRootFolder;  // owned; null while nothing is loaded
    std::u16string m_strFileName;                // name and extension of the loaded file
    CFolderInfo* m_pCurrentFolder = nullptr;     // not owned; set by the folder tree view
    CSearchResultList m_searchResults;           // hits of the last search
    std::string m_strLoadPath;                   // the file being opened
    uint32_t m_nStatusMessageId = 0;             // 37000, 37001 or 57345 once set

private:
    void LoadThread(std::string path);
    void Serialize(CCatalogReader& reader, const std::string& path);
    // Waits m_loadPause, or throws CCancelledException as soon as a stop is requested.
    void Pause();
    void JoinLoadThread();

    IDocumentHost& m_host;
    ILoadProgress* m_pLoadProgress = nullptr;
    std::vector<IDocumentView*> m_views;

    std::thread m_loadThread;
    std::atomic<bool> m_bLoading{false};
    std::atomic<bool> m_bStopRequested{false};
    CProgressCounters m_loadProgress;  // written by the load thread, read by the progress window
    std::mutex m_stopMutex;  // only for waking a pause early
    std::condition_variable m_stopSignal;
    std::chrono::milliseconds m_loadPause{100};
};
