#pragma once
// The scan of one part of a tree on one thread, depth-first in listing order: the whole of
// a one-thread scan, or one task of a parallel one, which writes into the task's log what
// a one-thread scan would tell its listener and report, and hands on parts of its own to
// idle workers.

#include "FileInfo.h"
#include "FolderEntries.h"
#include "ProgressCounters.h"
#include "ScanOptions.h"
#include "ScanReport.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CFolderInfo;
class CTreeArena;
struct CScanTask;
class CScanTaskQueue;

// One folder whose entries have been read and whose child folders are being scanned.
// Built with designated initialisers: every member has a default, so what is left out is
// empty.
struct CScanFrame {
    CFolderInfo* folder = nullptr;
    CFolderId id{};
    std::string name{};                     // bytes of this folder's own name
    std::vector<std::string> childNames{};  // bytes of each child folder's name, list order
    std::vector<CFolderId> childIds{};      // as the listing saw them
    size_t nextChild = 0;
    int fd = -1;  // kept open near the top only
    // Child folders handed on to other workers (null for the rest); once any is, this
    // folder's totals are summed by whoever puts the parts together, from child `added` on.
    std::vector<CScanTask*> handedOn{};
    bool toSum = false;
    size_t added = 0;  // child folders whose totals are in
    // The handed-on children are always the last ones: this many of them.
    size_t given = 0;
    size_t pathLength = 0;  // of this folder's path, kept so a hand-on need not add it up
};

class CScanner {
public:
    // A one-thread scan: what it meets goes to report (optional) and the options' listener.
    CScanner(CFolderInfo& root, CScanReport* report, const CScanOptions* options);
    // One task of a parallel scan: everything goes into the task's log; the arena is the
    // worker's (the top folder's own for the top task).
    CScanner(CScanTask& task, CScanTaskQueue& owner, CTreeArena& arena, const CScanOptions& options);
    ~CScanner();
    CScanner(const CScanner&) = delete;
    CScanner& operator=(const CScanner&) = delete;

    // asChild: the top folder is a task's, reported as a child folder when it cannot be read.
    int64_t Run(CFolderInfo& root, const std::string& path, bool asChild = false);
    // A task's scan, into its log and counts. The top task reports a top folder that cannot
    // be read as a plain scan does; any other reports it as a child folder that cannot be.
    void RunTask(bool top);

private:
    bool StartTop(CFolderInfo& root, const std::string& path, bool asChild);
    void EnterNextChild();
    void LeaveFolder();
    bool ReadEntries(CScanFrame& frame, int fd);
    bool ListEntries(CScanFrame& frame, int fd);
    void AttachEntries(CScanFrame& frame);
    void AddEntry(CScanFrame& frame, std::string_view name, const struct statx* sx);
    void StateFolder(CFolderInfo& folder, int fd, int parentFd, const std::string& name, CFolderId& id);
    int FolderFd(size_t depth);
    void HandOn();
    void CloseCurrent();
    void Unreadable(size_t depth, std::string_view name, int error);
    void UnreadableTop(int error);
    void Note(CScanProblem::Kind kind, size_t depth, std::string_view name, int error);
    void NotePath(CScanProblem::Kind kind, std::string path, int error);
    std::string PathOf(size_t depth, std::string_view name) const;
    void AddChild(CScanFrame& parent, const CFolderInfo& child);
    void Listed(CFolderInfo& folder);
    void Done(CFolderInfo& folder, bool toSum = false, size_t added = 0);
    void LeftEmpty(CScanFrame& parent, CFolderInfo& child);
    void CountFound(std::atomic<int64_t>& counter, int64_t& unsent);
    void CountListed();
    void SendCounts();

    CTreeArena& m_pool;
    CScanReport* m_pReport;
    CScanReport m_taskReport;  // a task's counts
    CScanOptions m_options;
    CLeftOutEntry m_leaveOut;
    CProgressCounters m_ownProgress;
    CProgressCounters* m_pProgress;
    int64_t m_nFolders = 0;
    int64_t m_nFiles = 0;
    size_t m_nNoted = 0;
    std::string m_strRootPath;
    std::vector<CScanFrame> m_stack;
    std::vector<char> m_buffer;  // directory entries as the system delivers them
    int m_nListError = 0;        // why the last listing broke off
    int m_cur = -1;              // a folder below the kept ones, at m_stack[m_curDepth]
    size_t m_curDepth = 0;
    std::u16string m_scratch;  // decoded name, reused
    // One folder's entries until its listing is complete, then copied to lists of the
    // exact size.
    std::vector<CFileInfo> m_newFiles;
    std::vector<CFolderInfo*> m_newFolders;
    CScanTask* m_pTask = nullptr;        // a task of a parallel scan
    CScanTaskQueue* m_pOwner = nullptr;  // its scan's tasks
    // Folders above this depth have no child left to hand on, and never will again: a
    // hand-on looks from here, so a deep chain costs it nothing per level.
    size_t m_nGiveFrom = 0;
    // A task shares the progress counters with the other workers: it adds what it found in
    // batches.
    int64_t m_nUnsentFiles = 0;
    int64_t m_nUnsentFolders = 0;
};
