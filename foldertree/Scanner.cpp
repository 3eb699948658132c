#include "Scanner.h"

#include "ArchiveException.h"
#include "EntryFields.h"
#include "FolderInfo.h"
#include "FolderTreeTestOptions.h"
#include "NameCodec.h"
#include "TreeArena.h"
#include "ScanTaskQueue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

namespace {
// A task is handed on only with a path shorter than this, since it opens its folder by path.
constexpr size_t MAX_TASK_PATH = 2048;

// Folders this near the top keep their descriptor while their subfolders are scanned, so
// going back to them costs nothing; deeper ones are reached again through "..", which keeps
// the number of open descriptors bounded however deep the tree goes.
constexpr size_t KEEP_OPEN_DEPTH = 48;
}  // namespace

CScanner::CScanner(CFolderInfo& root, CScanReport* report, const CScanOptions* options)
    : m_pool(root.Arena()), m_pReport(report), m_buffer(size_t{64} * 1024)
{
    if (options)
        m_options = *options;
    m_pProgress = m_options.m_pProgress ? m_options.m_pProgress : &m_ownProgress;
    m_leaveOut = {m_options.m_bSkip, m_options.m_skipDevice, m_options.m_skipInode};
}

CScanner::CScanner(CScanTask& task, CScanTaskQueue& owner, CTreeArena& arena, const CScanOptions& options)
    : m_pool(arena), m_pReport(&m_taskReport), m_options(options), m_buffer(size_t{64} * 1024), m_pTask(&task),
      m_pOwner(&owner)
{
    m_pProgress = m_options.m_pProgress ? m_options.m_pProgress : &m_ownProgress;
    m_leaveOut = {m_options.m_bSkip, m_options.m_skipDevice, m_options.m_skipInode};
}

CScanner::~CScanner()
{
    for (CScanFrame& frame : m_stack)
        if (frame.fd >= 0)
            CloseFolder(frame.fd);
    CloseCurrent();
}

int64_t CScanner::Run(CFolderInfo& root, const std::string& path, bool asChild)
{
    m_strRootPath = path == "/" ? std::string() : path;
    if (!StartTop(root, path, asChild))
        return 0;
    while (!m_stack.empty()) {
        const CScanFrame& top = m_stack.back();
        if (top.nextChild < top.childNames.size())
            EnterNextChild();
        else
            LeaveFolder();
    }
    if (m_pReport) {
        m_pReport->m_folders = m_nFolders;
        m_pReport->m_files = m_nFiles;
    }
    // A task's top folder is the reader's from its last log item on.
    return m_pTask ? 0 : root.m_totalSize;
}

// Opens and lists the top folder onto the stack; false when the scan ends there.
bool CScanner::StartTop(CFolderInfo& root, const std::string& path, bool asChild)
{
    int rootFd =
        FolderOpenFails() ? -1 : ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (asChild ? O_NOFOLLOW : 0));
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
            CountListed();
            Done(root);
        } else if (m_pReport) {
            m_pReport->m_nRootError = rootError;
        }
        return false;
    }
    m_stack.push_back(CScanFrame{
        .folder = &root,
        .id = asChild ? m_pTask->id : IdOf(rootFd),
        .fd = rootFd,
        .pathLength = m_strRootPath.size(),
    });
    if (!ReadEntries(m_stack.back(), rootFd)) {
        if (!asChild) {
            if (m_pReport)
                m_pReport->m_nRootError = m_nListError;
            return false;
        }
        UnreadableTop(m_nListError);
    }
    Listed(root);
    if (asChild)
        CountListed();  // the top folder of the whole scan is not counted
    return true;
}

// Goes on with the next child folder of the deepest folder: logs it where it was handed
// on, else opens it, lists it onto the stack or, when it cannot be read, leaves it empty.
void CScanner::EnterNextChild()
{
    const size_t depth = m_stack.size() - 1;
    CScanFrame& top = m_stack.back();
    if (m_pOwner && m_pOwner->Wanted())
        HandOn();
    const size_t i = top.nextChild++;
    CFolderInfo& child = *top.folder->m_subFolders[i];
    if (!top.handedOn.empty() && top.handedOn[i]) {
        CLogItem item{CLogItem::Kind::task};
        item.task = top.handedOn[i];
        m_pTask->log.Append(item);
        return;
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
        return;
    }
    const bool keepOpen = depth + 1 < KEEP_OPEN_DEPTH;
    if (!keepOpen) {
        CloseCurrent();
        m_cur = fd, m_curDepth = depth + 1;
    }
    const size_t pathLength = top.pathLength + 1 + top.childNames[i].size();
    m_stack.push_back(CScanFrame{
        .folder = &child,
        .id = top.childIds[i],
        .name = std::move(top.childNames[i]),
        .fd = keepOpen ? fd : -1,
        .pathLength = pathLength,
    });
    // top is gone with the push: the new frame is the deepest now.
    if (!ReadEntries(m_stack.back(), fd)) {
        const std::string name = m_stack.back().name;
        Unreadable(depth, name, m_nListError);
    }
    Listed(child);
    CountListed();
}

// The deepest folder has no child folder left: done, and counted in its parent.
void CScanner::LeaveFolder()
{
    const CScanFrame& top = m_stack.back();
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

void CScanner::AddEntry(CScanFrame& frame, std::string_view name, const struct statx* sx)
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
        frame.childIds.push_back(sx ? CFolderId{makedev(sx->stx_dev_major, sx->stx_dev_minor), sx->stx_ino}
                                    : CFolderId{});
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
bool CScanner::ReadEntries(CScanFrame& frame, int fd)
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

void CScanner::AttachEntries(CScanFrame& frame)
{
    CFolderInfo& folder = *frame.folder;
    folder.ReserveFiles(m_newFiles.size());
    for (const CFileInfo& file : m_newFiles)
        folder.AddFile(file);
    folder.ReserveSubFolders(m_newFolders.size());
    for (CFolderInfo* child : m_newFolders)
        folder.AttachSubFolder(child);
}

bool CScanner::ListEntries(CScanFrame& frame, int fd)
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

void CScanner::CloseCurrent()
{
    if (m_cur >= 0)
        CloseFolder(m_cur);
    m_cur = -1;
}

// A folder below the top that could not be opened or listed: depth is its parent's.
void CScanner::Unreadable(size_t depth, std::string_view name, int error)
{
    if (!m_pReport)
        return;
    ++m_pReport->m_unreadableFolders;
    Note(CScanProblem::Kind::unreadableFolder, depth, name, error);
}

void CScanner::Note(CScanProblem::Kind kind, size_t depth, std::string_view name, int error)
{
    if (m_nNoted < CScanReport::MAX_LISTED_PROBLEMS)
        NotePath(kind, PathOf(depth, name), error);
}

void CScanner::NotePath(CScanProblem::Kind kind, std::string path, int error)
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
        static_cast<void>(problem.release());  // the log's now
    } else {
        m_pReport->m_problems.push_back({kind, std::move(path), error});
    }
}

// The path of an entry named name in the folder m_stack[depth].
std::string CScanner::PathOf(size_t depth, std::string_view name) const
{
    std::string path = m_strRootPath;
    for (size_t i = 1; i <= depth; ++i)
        path.append("/").append(m_stack[i].name);
    return path.append("/").append(name);
}

// Counts a child folder that is done, and adds its totals to its parent's unless the
// parent's totals are summed when the parts are put together.
void CScanner::AddChild(CScanFrame& parent, const CFolderInfo& child)
{
    if (parent.toSum)
        return;
    ++parent.added;
    ++m_nFolders;
    parent.folder->m_folderCount += child.m_folderCount + 1;
    parent.folder->m_totalSize += child.m_totalSize;
}

void CScanner::Listed(CFolderInfo& folder)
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
void CScanner::Done(CFolderInfo& folder, bool toSum, size_t added)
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
void CScanner::LeftEmpty(CScanFrame& parent, CFolderInfo& child)
{
    Listed(child);
    CountListed();
    Done(child);
    AddChild(parent, child);
}

// A task's counts go out together once either batch is full, so a task of folders with
// many files in each shows its folders as they come too.
void CScanner::CountFound(std::atomic<int64_t>& counter, int64_t& unsent)
{
    if (!m_pTask)
        BumpCounter(counter);
    else if (++unsent == 256)
        SendCounts();
}

// The progress shows a folder as soon as its entries are read, not when everything below
// it is done: a deep or wide part would otherwise show no folders for a long time.
void CScanner::CountListed() { CountFound(m_pProgress->m_scannedFolders, m_nUnsentFolders); }

void CScanner::SendCounts()
{
    m_pProgress->m_scannedFiles.fetch_add(std::exchange(m_nUnsentFiles, 0), std::memory_order_relaxed);
    m_pProgress->m_scannedFolders.fetch_add(std::exchange(m_nUnsentFolders, 0), std::memory_order_relaxed);
}

// Hands on the later half of the child folders not yet entered of the folder nearest the
// top that has any, as tasks queued for other workers.
void CScanner::HandOn()
{
    // A folder's children left to hand on only ever get fewer.
    auto ownEnd = [](const CScanFrame& frame) { return frame.childNames.size() - frame.given; };
    while (m_nGiveFrom < m_stack.size() && ownEnd(m_stack[m_nGiveFrom]) <= m_stack[m_nGiveFrom].nextChild)
        ++m_nGiveFrom;
    for (size_t depth = m_nGiveFrom; depth < m_stack.size(); ++depth) {
        CScanFrame& frame = m_stack[depth];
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
