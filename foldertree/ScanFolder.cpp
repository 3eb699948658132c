#include "ScanFolder.h"

#include "ArchiveException.h"
#include "ChunkSupply.h"
#include "FolderEntries.h"
#include "FolderInfo.h"
#include "InjectedFaults.h"
#include "NameCodec.h"
#include "NamePool.h"
#include "OwnDescriptorTable.h"
#include "ProgressCounters.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

CInjectedFaults g_injectedFaults;

namespace {
constexpr int64_t EPOCH_DIFFERENCE_SECONDS = 11644473600;  // 1601-01-01 to 1970-01-01

FILETIME ToFileTime(const struct statx_timestamp& t)
{
    const int64_t seconds = t.tv_sec + EPOCH_DIFFERENCE_SECONDS;
    if (seconds < 0)
        return {};  // before 1601: the record cannot express it
    return FILETIME::FromValue(uint64_t(seconds) * 10000000u + t.tv_nsec / 100);
}

uint32_t AttributesFor(uint16_t mode, std::string_view name)
{
    uint32_t attributes = 0;
    if (S_ISDIR(mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (S_ISLNK(mode))
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    if (!name.empty() && name[0] == '.')
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    if (!(mode & S_IWUSR))
        attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

// An entry's attributes, times and size, as its statx gives them.
void SetFields(WIN32_FIND_DATAW& fd, std::string_view name, const struct statx& sx)
{
    fd.dwFileAttributes = AttributesFor(sx.stx_mode, name);
    fd.ftLastWriteTime = ToFileTime(sx.stx_mtime);
    fd.ftLastAccessTime = ToFileTime(sx.stx_atime);
    fd.ftCreationTime = (sx.stx_mask & STATX_BTIME) ? ToFileTime(sx.stx_btime) : fd.ftLastWriteTime;
    fd.nFileSizeHigh = uint32_t(sx.stx_size >> 32);
    fd.nFileSizeLow = uint32_t(sx.stx_size);
}

// A task is handed on only with a path shorter than this, since it opens its folder by path.
constexpr size_t MAX_TASK_PATH = 2048;

// Folders this near the top keep their descriptor while their subfolders are scanned, so
// going back to them costs nothing; deeper ones are reached again through "..", which keeps
// the number of open descriptors bounded however deep the tree goes.
constexpr size_t KEEP_OPEN_DEPTH = 48;

struct CFolderId {
    uint64_t dev = 0;
    uint64_t ino = 0;
    bool operator==(const CFolderId&) const = default;
};

CFolderId IdOf(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return {};
    return {st.st_dev, st.st_ino};
}

// A folder that could not be opened or listed for want of something the whole process
// lacks (a free descriptor, memory) is not unreadable: another try could read it. Such an
// error fails the scan instead of leaving the folder empty in the catalog.
void ThrowIfProcessLimit(int error)
{
    if (error == ENOMEM)
        throw std::bad_alloc();
    if (error == EMFILE || error == ENFILE)
        throw std::system_error(error, std::generic_category());
}

// Runs scan on a thread of its own whose table of descriptors is its own, as every worker
// of a parallel scan does, instead of one shared with the catalog's writer and the window
// (with the chunk supply's table apart too, about 3% of a one-thread scan's time). On the
// calling thread when no thread can be started.
template <typename Scan> int64_t WithOwnDescriptors(Scan scan)
{
    int64_t result = 0;
    std::exception_ptr error;
    try {
        std::thread thread = StartThread([&] {
            UseOwnDescriptorTable();
            try {
                result = scan();
            } catch (...) {
                error = std::current_exception();
            }
        });
        thread.join();
    } catch (const std::system_error&) {
        return scan();
    }
    if (error)
        std::rethrow_exception(error);
    return result;
}

// A folder's record carries the byte total of everything below it as its size.
void FinishFolder(CFolderInfo& folder)
{
    folder.m_findData.nFileSizeLow = uint32_t(uint64_t(folder.m_totalSize));
    folder.m_findData.nFileSizeHigh = uint32_t(uint64_t(folder.m_totalSize) >> 32);
}

class CParallelScan;
struct CScanTask;

// What a scanner that scans one part of the tree (a task) hands to the thread that puts the
// parts together, in the order a one-thread scan meets them. Problems and tasks are owned
// by the log until taken.
struct CLogItem {
    enum class Kind : uint8_t { listed, done, doneToSum, problem, task };
    Kind kind;
    uint32_t index = 0;  // doneToSum: the first child folder whose totals are not yet in
    CFolderInfo* folder = nullptr;
    CScanProblem* problem = nullptr;
    CScanTask* task = nullptr;
};

// Items written by one thread and read by another as they come: blocks that never move,
// each with a count published after its items are written.
class CScanLog {
public:
    CScanLog() : m_pHead(new CBlock), m_pTail(m_pHead), m_pRead(m_pHead) {}
    ~CScanLog()
    {
        CLogItem item;
        while (Next(item))
            delete item.problem;
        for (CBlock* block = m_pRead; block;) {
            CBlock* next = block->next.load(std::memory_order_relaxed);
            delete block;
            block = next;
        }
    }
    CScanLog(const CScanLog&) = delete;
    CScanLog& operator=(const CScanLog&) = delete;

    // Writer.
    void Append(const CLogItem& item)
    {
        uint32_t n = m_pTail->count.load(std::memory_order_relaxed);
        if (n == BLOCK) {
            CBlock* block = new CBlock;
            m_pTail->next.store(block, std::memory_order_release);
            m_pTail = block;
            n = 0;
        }
        m_pTail->items[n] = item;
        m_pTail->count.store(n + 1, std::memory_order_release);
    }

    // Reader: the next item when there is one by now.
    bool Next(CLogItem& item)
    {
        for (;;) {
            if (m_nRead < m_pRead->count.load(std::memory_order_acquire)) {
                item = m_pRead->items[m_nRead++];
                return true;
            }
            CBlock* next = m_nRead == BLOCK ? m_pRead->next.load(std::memory_order_acquire) : nullptr;
            if (!next)
                return false;
            delete m_pRead;
            m_pRead = next;
            m_nRead = 0;
        }
    }

private:
    static constexpr uint32_t BLOCK = 1024;
    struct CBlock {
        CLogItem items[BLOCK];
        std::atomic<uint32_t> count{0};
        std::atomic<CBlock*> next{nullptr};
    };
    CBlock* m_pHead;
    CBlock* m_pTail;  // the writer's
    CBlock* m_pRead;  // the reader's
    uint32_t m_nRead = 0;
};

// One part of the tree to scan on a worker: a folder and everything below it except the
// parts it hands on.
struct CScanTask {
    CFolderInfo* folder = nullptr;
    std::string path;  // bytes
    // Any task but the top one opens its folder by its path and scans it only when it is
    // still the folder its parent's listing saw (a folder on the way may have been replaced).
    CFolderId id;
    CScanLog log;
    // Set by the worker, read once m_bFinished is.
    int64_t folders = 0;
    int64_t files = 0;
    int64_t unreadable = 0;
    int64_t changedNames = 0;
    int rootError = 0;  // the top task only
    std::atomic<bool> finished{false};
};

// One folder whose entries have been read and whose child folders are being scanned.
struct CFrame {
    CFolderInfo* folder;
    CFolderId id;
    std::string name;                     // bytes of this folder's own name
    std::vector<std::string> childNames;  // bytes of each child folder's name, list order
    std::vector<CFolderId> childIds;      // as the listing saw them
    size_t nextChild = 0;
    int fd = -1;                          // kept open near the top only
    // Child folders handed on to other workers (null for the rest); once any is, this
    // folder's totals are summed by whoever puts the parts together, from child `added` on.
    std::vector<CScanTask*> handedOn;
    bool toSum = false;
    size_t added = 0;  // child folders whose totals are in
    // The handed-on children are always the last ones: this many of them.
    size_t given = 0;
    size_t pathLength = 0;  // of this folder's path, kept so a hand-on need not add it up
};

class CScanner {
public:
    CScanner(CFolderInfo& root, CScanReport* report, const CScanOptions* options)
        : m_pool(root.NamePool()), m_pReport(report), m_buffer(64 * 1024)
    {
        if (options)
            m_options = *options;
        m_pProgress = m_options.m_pProgress ? m_options.m_pProgress : &m_ownProgress;
        m_leaveOut = {m_options.m_bSkip, m_options.m_skipDevice, m_options.m_skipInode};
    }
    // One task of a parallel scan: everything goes into the task's log; the arena is the
    // worker's (the top folder's own for the top task).
    CScanner(CScanTask& task, CParallelScan& owner, CNamePool& arena, const CScanOptions& options)
        : m_pool(arena), m_pReport(&m_taskReport), m_options(options), m_buffer(64 * 1024), m_pTask(&task),
          m_pOwner(&owner)
    {
        m_pProgress = m_options.m_pProgress ? m_options.m_pProgress : &m_ownProgress;
        m_leaveOut = {m_options.m_bSkip, m_options.m_skipDevice, m_options.m_skipInode};
    }
    ~CScanner()
    {
        for (CFrame& frame : m_stack)
            if (frame.fd >= 0)
                CloseFolder(frame.fd);
        CloseCurrent();
    }

    // asChild: the top folder is a task's, reported as a child folder when it cannot be read.
    int64_t Run(CFolderInfo& root, const std::string& path, bool asChild = false);
    // A task's scan, into its log and counts. The top task reports a top folder that cannot
    // be read as a plain scan does; any other reports it as a child folder that cannot be.
    void RunTask(bool top);

private:
    bool ReadEntries(CFrame& frame, int fd);
    bool ListEntries(CFrame& frame, int fd);
    void AttachEntries(CFrame& frame);
    void AddEntry(CFrame& frame, std::string_view name, const struct statx* sx);
    void StateFolder(CFolderInfo& folder, int fd, int parentFd, const std::string& name, CFolderId& id);
    int FolderFd(size_t depth);
    void HandOn();
    void CloseCurrent()
    {
        if (m_cur >= 0)
            CloseFolder(m_cur);
        m_cur = -1;
    }
    // A folder below the top that could not be opened or listed: depth is its parent's.
    void Unreadable(size_t depth, std::string_view name, int error)
    {
        if (!m_pReport)
            return;
        ++m_pReport->m_unreadableFolders;
        Note(CScanProblem::Kind::unreadableFolder, depth, name, error);
    }
    void Note(CScanProblem::Kind kind, size_t depth, std::string_view name, int error)
    {
        if (m_nNoted < CScanReport::MAX_LISTED_PROBLEMS)
            NotePath(kind, PathOf(depth, name), error);
    }
    void NotePath(CScanProblem::Kind kind, std::string path, int error)
    {
        // A task's problems come in the order of the whole scan among themselves, so only
        // its own first ones can be among the first of the whole.
        if (m_nNoted >= CScanReport::MAX_LISTED_PROBLEMS)
            return;
        ++m_nNoted;
        if (m_pTask) {
            auto problem = std::make_unique<CScanProblem>(CScanProblem{kind, std::move(path), error});
            CLogItem item{CLogItem::Kind::problem};
            item.problem = problem.get();
            m_pTask->log.Append(item);
            problem.release();  // the log's now
        } else {
            m_pReport->m_problems.push_back({kind, std::move(path), error});
        }
    }
    void UnreadableTop(int error);
    // The path of an entry named name in the folder m_stack[depth].
    std::string PathOf(size_t depth, std::string_view name) const
    {
        std::string path = m_strRootPath;
        for (size_t i = 1; i <= depth; ++i)
            path.append("/").append(m_stack[i].name);
        return path.append("/").append(name);
    }
    void AddChild(CFrame& parent, const CFolderInfo& child);
    void Listed(CFolderInfo& folder)
    {
        if (m_pTask) {
            CLogItem item{CLogItem::Kind::listed};
            item.folder = &folder;
            m_pTask->log.Append(item);
        } else if (m_options.m_pListener) {
            m_options.m_pListener->FolderListed(folder);
        }
    }
    // toSum: the folder's totals are summed when the parts are put together, from child
    // folder `added` on.
    void Done(CFolderInfo& folder, bool toSum = false, size_t added = 0)
    {
        if (m_pTask) {
            CLogItem item{toSum ? CLogItem::Kind::doneToSum : CLogItem::Kind::done};
            item.folder = &folder;
            item.index = uint32_t(added);
            m_pTask->log.Append(item);
        } else if (m_options.m_pListener) {
            m_options.m_pListener->FolderDone(folder);
        }
    }
    // A child folder that could not be read: an empty folder that keeps the size its
    // listing gave, done as soon as it is listed.
    void LeftEmpty(CFrame& parent, CFolderInfo& child)
    {
        Listed(child);
        Done(child);
        AddChild(parent, child);
    }

    CNamePool& m_pool;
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
    std::vector<CFrame> m_stack;
    std::vector<char> m_buffer;  // directory entries as the system delivers them
    int m_nListError = 0;        // why the last listing broke off
    int m_cur = -1;              // a folder below the kept ones, at m_stack[m_curDepth]
    size_t m_curDepth = 0;
    std::u16string m_scratch;    // decoded name, reused
    // One folder's entries until its listing is complete, then copied to lists of the
    // exact size.
    std::vector<CFileInfo> m_newFiles;
    std::vector<CFolderInfo*> m_newFolders;
    CScanTask* m_pTask = nullptr;       // a task of a parallel scan
    CParallelScan* m_pOwner = nullptr;  // its scan
    // Folders above this depth have no child left to hand on, and never will again: a
    // hand-on looks from here, so a deep chain costs it nothing per level.
    size_t m_nGiveFrom = 0;
    // A task shares the progress counters with the other workers: it adds what it found in
    // batches.
    int64_t m_nUnsentFiles = 0;
    int64_t m_nUnsentFolders = 0;
    void CountFound(std::atomic<int64_t>& counter, int64_t& unsent)
    {
        if (!m_pTask) {
            BumpCounter(counter);
        } else if (++unsent == 256) {
            counter.fetch_add(unsent, std::memory_order_relaxed);
            unsent = 0;
        }
    }
    void SendCounts()
    {
        m_pProgress->m_scannedFiles.fetch_add(std::exchange(m_nUnsentFiles, 0), std::memory_order_relaxed);
        m_pProgress->m_scannedFolders.fetch_add(std::exchange(m_nUnsentFolders, 0), std::memory_order_relaxed);
    }
};

// A scan on several threads. The tree is cut into tasks as it goes: a worker that finds
// another one idle hands on half of the child folders it has not yet entered, from the
// folder nearest its task's top that has any. Each task is scanned exactly as a one-thread
// scan would scan that part, into a log of what it met; this thread reads the logs as they
// grow, in the order a one-thread scan would have met everything (a handed-on task where
// its folder would have been entered), sums the totals of the folders whose parts were
// scanned apart, and tells the listener. So the tree, the report and the events are those
// of a one-thread scan, whatever the threads did when.
class CParallelScan {
public:
    CParallelScan(CFolderInfo& root, const std::string& path, CScanReport* report, const CScanOptions& options)
        : m_root(root), m_strPath(path), m_pReport(report), m_options(options)
    {
        m_pUserCancel = options.m_pCancel;
        m_options.m_pCancel = &m_stop;
        m_options.m_pProgress = options.m_pProgress ? options.m_pProgress : &m_ownProgress;
    }
    ~CParallelScan();
    CParallelScan(const CParallelScan&) = delete;
    CParallelScan& operator=(const CParallelScan&) = delete;

    // The whole scan; listener (optional) is told on this thread.
    int64_t Run(IScanListener* listener);

    // Whether a worker waits for a task and none is queued: then a scanner hands some on.
    bool Wanted() const
    {
        return m_nIdle.load(std::memory_order_relaxed) > 0 && m_nQueued.load(std::memory_order_relaxed) == 0;
    }
    CScanTask* NewTask(CFolderInfo& folder, std::string path)
    {
        auto task = std::make_unique<CScanTask>();
        task->folder = &folder;
        task->path = std::move(path);
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
        return m_tasks.back().get();
    }
    void Queue(const std::vector<CScanTask*>& tasks)
    {
        {
            std::lock_guard lock(m_mutex);
            m_queue.insert(m_queue.end(), tasks.begin(), tasks.end());
            m_nQueued.store(m_queue.size(), std::memory_order_relaxed);
        }
        m_work.notify_all();
    }

private:
    void Worker(size_t index);
    CScanTask* Take();
    void Stop();
    void Deliver(CScanTask& top, IScanListener* listener);
    void ThrowIfFailed();
    void SumChildren(CFolderInfo& folder, size_t from);

    CFolderInfo& m_root;
    std::string m_strPath;
    CScanReport* m_pReport;
    CScanOptions m_options;
    const std::atomic<bool>* m_pUserCancel = nullptr;
    std::atomic<bool> m_stop{false};  // what the workers' scanners poll
    CProgressCounters m_ownProgress;
    std::vector<CNamePool*> m_arenas;  // one per worker, going with the root's

    std::mutex m_mutex;
    std::condition_variable m_work;      // a task queued, or the end
    std::condition_variable m_progress;  // a task finished, or a failure
    std::vector<std::unique_ptr<CScanTask>> m_tasks;
    std::deque<CScanTask*> m_queue;
    size_t m_nRunning = 0;
    bool m_bEnd = false;
    std::exception_ptr m_error;
    std::atomic<int> m_nIdle{0};
    std::atomic<size_t> m_nQueued{0};
    std::vector<std::thread> m_threads;
    int64_t m_nSummedFolders = 0;
};

void CScanner::AddEntry(CFrame& frame, std::string_view name, const struct statx* sx)
{
    WIN32_FIND_DATAW fd;
    if (sx)
        SetFields(fd, name, *sx);
    else
        fd.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;  // the rest once it is open (StateFolder)
    m_scratch.clear();
    if (AppendNativeName(name, m_scratch) && m_pReport) {
        ++m_pReport->m_changedNames;
        Note(CScanProblem::Kind::changedName, m_stack.size() - 1, name, 0);
    }
    fd.names = m_pool.Add(m_scratch, {});

    CFolderInfo& folder = *frame.folder;
    if (fd.IsDirectory()) {
        CFolderInfo* child = folder.NewSubFolder();
        child->m_findData = fd;
        m_newFolders.push_back(child);
        frame.childNames.emplace_back(name);
        frame.childIds.push_back(sx ? CFolderId{makedev(sx->stx_dev_major, sx->stx_dev_minor), sx->stx_ino} : CFolderId{});
        return;
    }
    m_newFiles.emplace_back();
    m_newFiles.back().m_findData = fd;
    const int64_t size = int64_t(sx->stx_size);
    ++m_nFiles;
    CountFound(m_pProgress->m_scannedFiles, m_nUnsentFiles);
    folder.m_fileCount += 1;
    folder.m_totalSize += size;
}

// Lists the folder open as fd completely, before anything below it is opened.
bool CScanner::ReadEntries(CFrame& frame, int fd)
{
    if (m_options.m_pCancel && m_options.m_pCancel->load(std::memory_order_relaxed))
        throw CCancelledException();
    m_newFiles.clear();
    m_newFolders.clear();
    const bool complete = ListEntries(frame, fd);
    AttachEntries(frame);
    if (!complete)
        ThrowIfProcessLimit(m_nListError);
    return complete;
}

void CScanner::AttachEntries(CFrame& frame)
{
    CFolderInfo& folder = *frame.folder;
    folder.ReserveFiles(m_newFiles.size());
    for (const CFileInfo& file : m_newFiles)
        folder.AddFile(file);
    folder.ReserveSubFolders(m_newFolders.size());
    for (CFolderInfo* child : m_newFolders)
        folder.AttachSubFolder(child);
}

bool CScanner::ListEntries(CFrame& frame, int fd)
{
    // A one-thread scan opens each child folder from its parent, so it can read a folder's
    // fields then; a parallel one needs them to hand a folder on before it is opened.
    return ForEachFolderEntry(
        fd, m_buffer, m_leaveOut, m_nListError,
        [&](std::string_view name, const struct statx* sx) { AddEntry(frame, name, sx); }, nullptr, !m_pOwner);
}

// The fields of a folder the listing named without them: through its descriptor when it
// could be opened, else by its name in its parent, as the listing would have read them.
// Either way it stays a folder, which the tree already holds it as.
void CScanner::StateFolder(CFolderInfo& folder, int fd, int parentFd, const std::string& name, CFolderId& id)
{
    struct statx sx;
    bool read = fd >= 0 && ::statx(fd, "", ENTRY_STATX_FLAGS | AT_EMPTY_PATH, ENTRY_STATX_MASK, &sx) == 0;
    if (!read && parentFd >= 0)
        read = ::statx(parentFd, name.c_str(), ENTRY_STATX_FLAGS, ENTRY_STATX_MASK, &sx) == 0;
    if (!read) {
        std::memset(&sx, 0, sizeof sx);
        sx.stx_mode = S_IFDIR | S_IWUSR;  // as the listing records an entry it cannot read
    }
    SetFields(folder.m_findData, name, sx);
    folder.m_findData.dwFileAttributes |= FILE_ATTRIBUTE_DIRECTORY;
    id = {makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino};
}

// A descriptor of the folder m_stack[depth], or -1. Deep folders are reached from the one
// open below them by one openat of "../..", then from the deepest kept folder name by
// name; the folder's identity is checked either way, so a folder moved during the scan is
// never mistaken for its old parent.
int CScanner::FolderFd(size_t depth)
{
    if (m_stack[depth].fd >= 0)
        return m_stack[depth].fd;
    if (m_cur >= 0 && m_curDepth == depth)
        return m_cur;
    const CFolderId& id = m_stack[depth].id;
    if (m_cur >= 0 && m_curDepth > depth) {
        std::string up = "..";
        for (size_t i = depth + 1; i < m_curDepth; ++i)
            up += "/..";
        const int fd = ::openat(m_cur, up.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        CloseCurrent();
        if (fd >= 0 && IdOf(fd) == id) {
            m_cur = fd, m_curDepth = depth;
            return fd;
        }
        if (fd >= 0)
            CloseFolder(fd);
    }
    CloseCurrent();
    size_t kept = depth;
    while (m_stack[kept].fd < 0)
        --kept;  // the root always keeps its descriptor
    int fd = ::dup(m_stack[kept].fd);
    int error = fd >= 0 ? 0 : errno;
    for (size_t i = kept + 1; i <= depth && fd >= 0; ++i) {
        const int next = OpenFolderAt(fd, m_stack[i].name.c_str());
        error = next >= 0 ? 0 : errno;
        CloseFolder(fd);
        fd = next;
    }
    if (fd < 0)
        ThrowIfProcessLimit(error);
    if (fd >= 0 && IdOf(fd) == id) {
        m_cur = fd, m_curDepth = depth;
        return fd;
    }
    if (fd >= 0)
        CloseFolder(fd);
    return -1;
}


// Counts a child folder that is done, and adds its totals to its parent's unless the
// parent's totals are summed when the parts are put together.
void CScanner::AddChild(CFrame& parent, const CFolderInfo& child)
{
    if (parent.toSum)
        return;
    ++parent.added;
    ++m_nFolders;
    CountFound(m_pProgress->m_scannedFolders, m_nUnsentFolders);
    parent.folder->m_folderCount += child.m_folderCount + 1;
    parent.folder->m_totalSize += child.m_totalSize;
}

// Hands on the later half of the child folders not yet entered of the folder nearest the
// top that has any, as tasks queued for other workers.
void CScanner::HandOn()
{
    // A folder's children left to hand on only ever get fewer.
    auto ownEnd = [](const CFrame& frame) { return frame.childNames.size() - frame.given; };
    while (m_nGiveFrom < m_stack.size() && ownEnd(m_stack[m_nGiveFrom]) <= m_stack[m_nGiveFrom].nextChild)
        ++m_nGiveFrom;
    for (size_t depth = m_nGiveFrom; depth < m_stack.size(); ++depth) {
        CFrame& frame = m_stack[depth];
        const size_t end = ownEnd(frame);
        if (end <= frame.nextChild)
            continue;
        // The deepest folder keeps at least one of its own to go on with.
        const size_t left = end - frame.nextChild;
        const size_t give = depth + 1 == m_stack.size() ? left / 2 : (left + 1) / 2;
        if (give == 0)
            continue;
        // A task opens its folder by path: far down, the path could get too long for that.
        if (frame.pathLength > MAX_TASK_PATH)
            return;
        if (frame.handedOn.empty())
            frame.handedOn.resize(frame.childNames.size(), nullptr);
        std::vector<CScanTask*> tasks;
        tasks.reserve(give);
        for (size_t i = end - give; i < end; ++i) {
            CScanTask* task = m_pOwner->NewTask(*frame.folder->m_subFolders[i], PathOf(depth, frame.childNames[i]));
            task->id = frame.childIds[i];
            frame.handedOn[i] = task;
            tasks.push_back(task);
        }
        frame.given += give;
        // This folder and every one above it in the task now have totals from elsewhere
        // (those marked already are the top ones: they stay marked).
        for (size_t i = depth + 1; i-- > 0 && !m_stack[i].toSum;)
            m_stack[i].toSum = true;
        m_pOwner->Queue(tasks);
        return;
    }
}

int64_t CScanner::Run(CFolderInfo& root, const std::string& path, bool asChild)
{
    m_strRootPath = path == "/" ? std::string() : path;
    int rootFd = FolderOpenFails() ? -1 : ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (asChild ? O_NOFOLLOW : 0));
    int rootError = rootFd >= 0 ? 0 : errno;
    ThrowIfProcessLimit(rootError);
    if (rootFd >= 0 && asChild && !(IdOf(rootFd) == m_pTask->id)) {
        CloseFolder(rootFd);  // not the folder that was listed: that one is gone from here
        rootFd = -1;
        rootError = ENOENT;
    }
    if (rootFd < 0) {
        if (asChild) {
            // What a one-thread scan does with a child folder it cannot open.
            UnreadableTop(rootError);
            Listed(root);
            Done(root);
        } else if (m_pReport) {
            m_pReport->m_nRootError = rootError;
        }
        return 0;
    }
    m_stack.push_back({&root, asChild ? m_pTask->id : IdOf(rootFd), {}, {}, {}, 0, rootFd, {}, false, 0});
    m_stack.back().pathLength = m_strRootPath.size();
    if (!ReadEntries(m_stack.back(), rootFd)) {
        if (asChild) {
            UnreadableTop(m_nListError);
        } else {
            if (m_pReport)
                m_pReport->m_nRootError = m_nListError;
            return 0;
        }
    }
    Listed(root);
    while (!m_stack.empty()) {
        const size_t depth = m_stack.size() - 1;
        CFrame& top = m_stack.back();
        if (top.nextChild < top.childNames.size()) {
            if (m_pOwner && m_pOwner->Wanted())
                HandOn();
            const size_t i = top.nextChild++;
            CFolderInfo& child = *top.folder->m_subFolders[i];
            if (!top.handedOn.empty() && top.handedOn[i]) {
                CLogItem item{CLogItem::Kind::task};
                item.task = top.handedOn[i];
                m_pTask->log.Append(item);
                continue;
            }
            const int parentFd = FolderFd(depth);
            const int fd = parentFd >= 0 ? OpenFolderAt(parentFd, top.childNames[i].c_str()) : -1;
            const int error = fd >= 0 ? 0 : parentFd >= 0 ? errno : ENOENT;  // ENOENT: the parent went away
            ThrowIfProcessLimit(error);
            if (top.childIds[i] == CFolderId{})
                StateFolder(child, fd, parentFd, top.childNames[i], top.childIds[i]);
            if (fd < 0) {
                // Cannot be listed: an empty folder that keeps the size its listing gave.
                Unreadable(depth, top.childNames[i], error);
                LeftEmpty(top, child);
                continue;
            }
            CFrame frame{&child, top.childIds[i], std::move(top.childNames[i]), {}, {}, 0, -1, {}, false, 0};
            frame.pathLength = top.pathLength + 1 + frame.name.size();
            if (depth + 1 < KEEP_OPEN_DEPTH) {
                frame.fd = fd;
            } else {
                CloseCurrent();
                m_cur = fd, m_curDepth = depth + 1;
            }
            m_stack.push_back(std::move(frame));
            if (!ReadEntries(m_stack.back(), fd)) {
                const std::string name = m_stack.back().name;
                Unreadable(depth, name, m_nListError);
            }
            Listed(child);
            continue;
        }
        CFolderInfo& done = *top.folder;
        if (!top.toSum)
            FinishFolder(done);
        Done(done, top.toSum, top.added);
        if (top.fd >= 0)
            CloseFolder(top.fd);
        m_stack.pop_back();
        m_nGiveFrom = std::min(m_nGiveFrom, m_stack.size());
        if (!m_stack.empty())
            AddChild(m_stack.back(), done);
    }
    if (m_pReport) {
        m_pReport->m_folders = m_nFolders;
        m_pReport->m_files = m_nFiles;
    }
    // A task's top folder is the reader's from its last log item on.
    return m_pTask ? 0 : root.m_totalSize;
}

// The top folder of a task other than the first could not be opened or listed: noted with
// its own path, as the scan of its parent would have noted it.
void CScanner::UnreadableTop(int error)
{
    ++m_pReport->m_unreadableFolders;
    NotePath(CScanProblem::Kind::unreadableFolder, m_pTask->path, error);
}

void CScanner::RunTask(bool top)
{
    CScanTask& task = *m_pTask;
    Run(*task.folder, task.path, !top);
    SendCounts();
    task.rootError = m_taskReport.m_nRootError;
    task.folders = m_taskReport.m_folders;
    task.files = m_taskReport.m_files;
    task.unreadable = m_taskReport.m_unreadableFolders;
    task.changedNames = m_taskReport.m_changedNames;
}

int64_t CParallelScan::Run(IScanListener* listener)
{
    CScanTask* top = NewTask(m_root, m_strPath);
    // The top task builds in the root's arena, every worker in one of its own that goes
    // with the root's.
    CNamePool& rootArena = m_root.NamePool();
    const size_t workers = size_t(std::max(m_options.m_nThreads, 2));
    for (size_t i = 0; i < workers; ++i)
        m_arenas.push_back(&rootArena.NewArena());
    Queue({top});
    // Fewer workers than asked for scan the same tree; with none, nothing would.
    m_threads.reserve(workers);
    for (size_t i = 0; i < workers; ++i) {
        try {
            m_threads.push_back(StartThread([this, i] { Worker(i); }));
        } catch (const std::system_error&) {
            if (m_threads.empty())
                throw;
            break;
        }
    }
    Deliver(*top, listener);
    Stop();
    ThrowIfFailed();
    if (m_pReport)
        m_pReport->m_nRootError = top->rootError;
    return top->rootError != 0 ? 0 : m_root.m_totalSize;
}

CParallelScan::~CParallelScan() { Stop(); }

// A task that failed has ended too, with its log broken off where it failed: the whole
// scan fails with what the first failure threw, or the catalog would lack that part.
void CParallelScan::ThrowIfFailed()
{
    std::unique_lock lock(m_mutex);
    if (!m_error)
        return;
    const std::exception_ptr error = m_error;
    lock.unlock();
    Stop();
    std::rethrow_exception(error);
}

void CParallelScan::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_bEnd = true;
        m_stop.store(true, std::memory_order_relaxed);
    }
    m_work.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
}

CScanTask* CParallelScan::Take()
{
    std::unique_lock lock(m_mutex);
    m_nIdle.fetch_add(1, std::memory_order_relaxed);
    m_work.wait(lock, [&] { return !m_queue.empty() || m_bEnd; });
    m_nIdle.fetch_sub(1, std::memory_order_relaxed);
    if (m_queue.empty() || m_stop.load(std::memory_order_relaxed))
        return nullptr;
    CScanTask* task = m_queue.front();
    m_queue.pop_front();
    m_nQueued.store(m_queue.size(), std::memory_order_relaxed);
    ++m_nRunning;
    return task;
}

void CParallelScan::Worker(size_t index)
{
    UseOwnDescriptorTable();  // no other thread uses the folders this one opens
    while (CScanTask* task = Take()) {
        try {
            const bool top = task->folder == &m_root;
            CNamePool& arena = top ? m_root.NamePool() : *m_arenas[index];
            if (!top)
                task->folder->UseArena(arena);
            CScanner scanner(*task, *this, arena, m_options);
            scanner.RunTask(top);
        } catch (...) {
            std::lock_guard lock(m_mutex);
            if (!m_error)
                m_error = std::current_exception();
            m_stop.store(true, std::memory_order_relaxed);
        }
        task->finished.store(true, std::memory_order_release);
        {
            std::lock_guard lock(m_mutex);
            if (--m_nRunning == 0 && m_queue.empty())
                m_bEnd = true;  // nothing runs that could queue more
        }
        m_work.notify_all();
        m_progress.notify_all();
    }
}

void CParallelScan::SumChildren(CFolderInfo& folder, size_t from)
{
    CProgressCounters& progress = *m_options.m_pProgress;
    for (size_t i = from; i < folder.m_subFolders.size(); ++i) {
        const CFolderInfo& child = *folder.m_subFolders[i];
        ++m_nSummedFolders;
        progress.m_scannedFolders.fetch_add(1, std::memory_order_relaxed);  // workers add too
        folder.m_folderCount += child.m_folderCount + 1;
        folder.m_totalSize += child.m_totalSize;
    }
}

void CParallelScan::Deliver(CScanTask& top, IScanListener* listener)
{
    int64_t folders = 0, files = 0, unreadable = 0, changedNames = 0;
    std::vector<CScanTask*> open{&top};  // the task being read and the ones it is inside of
    CLogItem item;
    while (!open.empty()) {
        if (m_pUserCancel && m_pUserCancel->load(std::memory_order_relaxed)) {
            Stop();
            throw CCancelledException();
        }
        CScanTask& task = *open.back();
        const bool finished = task.finished.load(std::memory_order_acquire);
        if (!task.log.Next(item)) {
            if (finished) {
                ThrowIfFailed();
                folders += task.folders;
                files += task.files;
                unreadable += task.unreadable;
                changedNames += task.changedNames;
                open.pop_back();
                continue;
            }
            ThrowIfFailed();
            std::unique_lock lock(m_mutex);
            if (!m_error)
                m_progress.wait_for(lock, std::chrono::milliseconds(1));
            continue;
        }
        switch (item.kind) {
        case CLogItem::Kind::listed:
            if (listener)
                listener->FolderListed(*item.folder);
            break;
        case CLogItem::Kind::doneToSum:
            SumChildren(*item.folder, item.index);
            FinishFolder(*item.folder);
            [[fallthrough]];
        case CLogItem::Kind::done:
            if (listener)
                listener->FolderDone(*item.folder);
            break;
        case CLogItem::Kind::problem: {
            std::unique_ptr<CScanProblem> problem(item.problem);
            if (m_pReport && m_pReport->m_problems.size() < CScanReport::MAX_LISTED_PROBLEMS)
                m_pReport->m_problems.push_back(std::move(*problem));
            break;
        }
        case CLogItem::Kind::task:
            open.push_back(item.task);
            break;
        }
    }
    if (m_pReport) {
        m_pReport->m_folders = folders + m_nSummedFolders;
        m_pReport->m_files = files;
        m_pReport->m_unreadableFolders = unreadable;
        m_pReport->m_changedNames = changedNames;
    }
}
}  // namespace

int64_t ScanFolder(CFolderInfo& folder, const std::string& path, CScanReport* pReport,
                   const CScanOptions* pOptions)
{
    // The arenas' chunks are cleared by the kernel on another processor while the folders
    // are read, not by the threads reading them.
    CChunkSupply supply;
    struct CSupplied {
        CNamePool& arena;
        ~CSupplied() { arena.UseSupply(nullptr); }
    } supplied{folder.NamePool()};
    supplied.arena.UseSupply(&supply);
    if (pOptions && pOptions->m_nThreads > 1) {
        CParallelScan scan(folder, path, pReport, *pOptions);
        return scan.Run(pOptions->m_pListener);
    }
    return WithOwnDescriptors([&] {
        CScanner scanner(folder, pReport, pOptions);
        return scanner.Run(folder, path);
    });
}

namespace {
// Threads that are running or ready to run right now, this one included (the kernel's
// procs_running); 0 when that cannot be read.
unsigned RunningThreads()
{
    FILE* stat = std::fopen("/proc/stat", "re");
    if (!stat)
        return 0;
    unsigned running = 0;
    char line[256];
    while (std::fgets(line, sizeof line, stat))
        if (std::sscanf(line, "procs_running %u", &running) == 1)
            break;
    std::fclose(stat);
    return running;
}
}  // namespace

int DefaultScanThreads()
{
    // A processor that another program keeps busy gives a scan thread nothing but the
    // switching between them: only the idle ones count.
    // The fewest of a few looks over about a millisecond: the system's own threads (writing
    // back the last file saved, say) run in short bursts, a busy program all the time.
    const unsigned processors = std::max(std::thread::hardware_concurrency(), 1u);
    unsigned running = RunningThreads();
    for (int look = 1; look < 5 && running > 1; ++look) {
        std::this_thread::sleep_for(std::chrono::microseconds(250));
        running = std::min(running, RunningThreads());
    }
    const unsigned busy = running > 1 ? running - 1 : 0;
    return int(std::clamp(processors > busy ? processors - busy : 1u, 1u, 8u));
}
