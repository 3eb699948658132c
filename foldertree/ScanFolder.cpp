#include "ScanFolder.h"

#include "ArchiveException.h"
#include "FolderEntries.h"
#include "FolderInfo.h"
#include "NameCodec.h"
#include "ProgressCounters.h"
#include "ReadAheadPool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <thread>
#include <utility>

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

// With workers reading ahead: folders read but not yet taken into the tree, at most. Each
// holds its descriptor and its entries, so this bounds both.
constexpr size_t MAX_LISTINGS_AHEAD = 256;
// Child folders of one folder read ahead at most, so one wide folder leaves room for the
// folders below the first of them.
constexpr size_t MAX_CHILDREN_AHEAD = 64;

// One folder whose entries have been read and whose child folders are being scanned.
struct CFrame {
    CFolderInfo* folder;
    CFolderId id;
    std::string name;                     // bytes of this folder's own name
    std::vector<std::string> childNames;  // bytes of each child folder's name, list order
    std::vector<CFolderId> childIds;      // as the listing saw them
    size_t nextChild = 0;
    int fd = -1;                          // kept open near the top only
    // Reading ahead: the listings of children [nextChild, nextRequest), in order, and
    // this folder's descriptor for the requests.
    size_t nextRequest = 0;
    std::vector<std::unique_ptr<CFolderListing>> ahead;  // from aheadFirst on
    size_t aheadFirst = 0;
    std::shared_ptr<CSharedFolderFd> shared;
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
        if (m_options.m_nThreads > 1)
            m_pReadAhead = std::make_unique<CReadAheadPool>(m_options.m_nThreads - 1, m_leaveOut, m_options.m_pCancel,
                                                            MAX_LISTINGS_AHEAD, MAX_CHILDREN_AHEAD);
    }
    ~CScanner()
    {
        m_pReadAhead.reset();  // no worker uses a descriptor or a listing any more
        for (CFrame& frame : m_stack)
            if (frame.fd >= 0)
                CloseFolder(frame.fd);
        CloseCurrent();
    }

    int64_t Run(CFolderInfo& root, const std::string& path);

private:
    bool ReadEntries(CFrame& frame, int fd);
    bool ListEntries(CFrame& frame, int fd);
    void AttachEntries(CFrame& frame);
    void RequestAhead(size_t depth);
    bool EnterListed(size_t depth, CFolderListing& listing);
    void AddEntry(CFrame& frame, std::string_view name, const struct statx& sx);
    int FolderFd(size_t depth);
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
        if (m_pReport->m_problems.size() < CScanReport::MAX_LISTED_PROBLEMS)
            m_pReport->m_problems.push_back({kind, PathOf(depth, name), error});
    }
    // The path of an entry named name in the folder m_stack[depth].
    std::string PathOf(size_t depth, std::string_view name) const
    {
        std::string path = m_strRootPath;
        for (size_t i = 1; i <= depth; ++i)
            path.append("/").append(m_stack[i].name);
        return path.append("/").append(name);
    }
    static void Finish(CFolderInfo& folder);
    void AddChild(CFolderInfo& parent, const CFolderInfo& child);
    void Listed(const CFolderInfo& folder)
    {
        if (m_options.m_pListener)
            m_options.m_pListener->FolderListed(folder);
    }
    // A child folder that could not be read: an empty folder that keeps the size its
    // listing gave, done as soon as it is listed.
    void LeftEmpty(CFolderInfo& parent, const CFolderInfo& child)
    {
        if (m_options.m_pListener) {
            m_options.m_pListener->FolderListed(child);
            m_options.m_pListener->FolderDone(child);
        }
        AddChild(parent, child);
    }

    CNamePool& m_pool;
    CScanReport* m_pReport;
    CScanOptions m_options;
    CLeftOutEntry m_leaveOut;
    CProgressCounters m_ownProgress;
    CProgressCounters* m_pProgress;
    int64_t m_nFolders = 0;
    int64_t m_nFiles = 0;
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
    std::unique_ptr<CReadAheadPool> m_pReadAhead;  // none: one thread reads everything
    // The listing being entered. Workers may still read the child listings it holds until
    // they are adopted or withdrawn; when entering it throws (cancel, no memory), it stays
    // here until the destructor has stopped the workers.
    std::unique_ptr<CFolderListing> m_entered;
};

void CScanner::AddEntry(CFrame& frame, std::string_view name, const struct statx& sx)
{
    WIN32_FIND_DATAW fd;
    fd.dwFileAttributes = AttributesFor(sx.stx_mode, name);
    fd.ftLastWriteTime = ToFileTime(sx.stx_mtime);
    fd.ftLastAccessTime = ToFileTime(sx.stx_atime);
    fd.ftCreationTime = (sx.stx_mask & STATX_BTIME) ? ToFileTime(sx.stx_btime) : fd.ftLastWriteTime;
    fd.nFileSizeHigh = uint32_t(sx.stx_size >> 32);
    fd.nFileSizeLow = uint32_t(sx.stx_size);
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
        frame.childIds.push_back({makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino});
        return;
    }
    m_newFiles.emplace_back();
    m_newFiles.back().m_findData = fd;
    const int64_t size = int64_t(sx.stx_size);
    ++m_nFiles;
    BumpCounter(m_pProgress->m_scannedFiles);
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

// Asks the workers for the next child folders of m_stack[depth], the ones this thread is
// about to enter, as far as the bounds allow. Children not asked for are read here.
void CScanner::RequestAhead(size_t depth)
{
    CFrame& frame = m_stack[depth];
    const size_t end = std::min(frame.childNames.size(), frame.nextChild + MAX_CHILDREN_AHEAD);
    if (frame.nextRequest < frame.nextChild)
        frame.nextRequest = frame.nextChild;  // the ones before were read here
    if (frame.nextRequest >= end)
        return;
    size_t room = m_pReadAhead->Room();
    if (room == 0)
        return;
    if (!frame.shared) {
        if (frame.fd >= 0) {
            frame.shared = std::make_shared<CSharedFolderFd>(frame.fd, false);  // outlives its children's requests
        } else {
            const int fd = FolderFd(depth);
            const int copy = fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
            if (copy < 0)
                return;
            frame.shared = std::make_shared<CSharedFolderFd>(copy, true);
        }
    }
    CFolderListing* batch[MAX_CHILDREN_AHEAD];
    size_t count = 0;
    while (frame.nextRequest < end && count < room) {
        frame.ahead.push_back(
            std::make_unique<CFolderListing>(frame.shared, frame.childNames[frame.nextRequest++]));
        batch[count++] = frame.ahead.back().get();
    }
    m_pReadAhead->Request(batch, count);
}

// Enters the child folder that a worker has read, as ReadEntries would have read it here.
// False when it could not be opened (nothing entered) or its listing broke off.
bool CScanner::EnterListed(size_t depth, CFolderListing& listing)
{
    m_pReadAhead->Wait(listing);
    if (m_options.m_pCancel && m_options.m_pCancel->load(std::memory_order_relaxed))
        throw CCancelledException();
    if (listing.m_bOutOfMemory)
        throw std::bad_alloc();
    if (listing.m_fd < 0) {
        m_nListError = listing.m_nOpenError;
        return false;
    }
    CFrame& parent = m_stack[depth];
    const size_t i = parent.nextChild - 1;
    CFrame frame{parent.folder->m_subFolders[i], parent.childIds[i], std::move(parent.childNames[i]), {}, {}, 0, -1,
                 0, {}, 0, {}};
    const int fd = std::exchange(listing.m_fd, -1);
    if (depth + 1 < KEEP_OPEN_DEPTH) {
        frame.fd = fd;
    } else {
        CloseCurrent();
        m_cur = fd, m_curDepth = depth + 1;
        parent.shared.reset();  // deep folders hold no descriptor while below them
    }
    m_stack.push_back(std::move(frame));
    CFrame& top = m_stack.back();
    m_newFiles.clear();
    m_newFolders.clear();
    for (const CFolderListing::CEntry& entry : listing.m_entries)
        AddEntry(top, std::string_view(listing.m_names.data() + entry.m_nameOffset), entry.m_sx);
    AttachEntries(top);
    // The child folders the worker already asked for: the first of top's, unless the names
    // differ (they never should: both take a listing's folders in order).
    std::vector<std::unique_ptr<CFolderListing>>& children = listing.m_children;
    bool same = children.size() <= top.childNames.size();
    for (size_t i = 0; same && i < children.size(); ++i)
        same = children[i]->m_strName == top.childNames[i];
    if (same && !children.empty()) {
        top.ahead = std::move(children);
        top.aheadFirst = 0;
        top.nextRequest = top.ahead.size();
    } else {
        for (const std::unique_ptr<CFolderListing>& child : children)
            m_pReadAhead->Withdraw(*child);
        children.clear();
    }
    if (!listing.m_bComplete)
        Unreadable(depth, top.name, listing.m_nListError);
    return true;
}

bool CScanner::ListEntries(CFrame& frame, int fd)
{
    return ForEachFolderEntry(fd, m_buffer, m_leaveOut, m_nListError,
                              [&](std::string_view name, const struct statx& sx) { AddEntry(frame, name, sx); });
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
    for (size_t i = kept + 1; i <= depth && fd >= 0; ++i) {
        const int next = OpenFolderAt(fd, m_stack[i].name.c_str());
        CloseFolder(fd);
        fd = next;
    }
    if (fd >= 0 && IdOf(fd) == id) {
        m_cur = fd, m_curDepth = depth;
        return fd;
    }
    if (fd >= 0)
        CloseFolder(fd);
    return -1;
}

void CScanner::Finish(CFolderInfo& folder)
{
    folder.m_findData.nFileSizeLow = uint32_t(uint64_t(folder.m_totalSize));
    folder.m_findData.nFileSizeHigh = uint32_t(uint64_t(folder.m_totalSize) >> 32);
}

void CScanner::AddChild(CFolderInfo& parent, const CFolderInfo& child)
{
    ++m_nFolders;
    BumpCounter(m_pProgress->m_scannedFolders);
    parent.m_folderCount += child.m_folderCount + 1;
    parent.m_totalSize += child.m_totalSize;
}

int64_t CScanner::Run(CFolderInfo& root, const std::string& path)
{
    m_strRootPath = path == "/" ? std::string() : path;
    const int rootFd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) {
        if (m_pReport)
            m_pReport->m_nRootError = errno;
        return 0;
    }
    m_stack.push_back({&root, IdOf(rootFd), {}, {}, {}, 0, rootFd, 0, {}, 0, {}});
    if (!ReadEntries(m_stack.back(), rootFd)) {
        if (m_pReport)
            m_pReport->m_nRootError = m_nListError;
        return 0;
    }
    Listed(root);
    while (!m_stack.empty()) {
        const size_t depth = m_stack.size() - 1;
        CFrame& top = m_stack.back();
        if (top.nextChild < top.childNames.size()) {
            if (m_pReadAhead) {
                RequestAhead(depth);
                if (top.aheadFirst < top.ahead.size()) {
                    m_entered = std::move(top.ahead[top.aheadFirst++]);
                    if (top.aheadFirst == top.ahead.size())
                        top.ahead.clear(), top.aheadFirst = 0;
                    const size_t i = top.nextChild++;
                    const bool entered = EnterListed(depth, *m_entered);
                    m_entered.reset();
                    if (!entered) {
                        Unreadable(depth, top.childNames[i], m_nListError);
                        LeftEmpty(*top.folder, *top.folder->m_subFolders[i]);
                    } else {
                        Listed(*m_stack.back().folder);
                    }
                    continue;
                }
            }
            const size_t i = top.nextChild++;
            CFolderInfo& child = *top.folder->m_subFolders[i];
            const int parentFd = FolderFd(depth);
            const int fd = parentFd >= 0 ? OpenFolderAt(parentFd, top.childNames[i].c_str()) : -1;
            if (fd < 0) {
                const int error = parentFd >= 0 ? errno : ENOENT;  // the parent itself went away
                // Cannot be listed: an empty folder that keeps the size its listing gave.
                Unreadable(depth, top.childNames[i], error);
                LeftEmpty(*top.folder, child);
                continue;
            }
            CFrame frame{&child, top.childIds[i], std::move(top.childNames[i]), {}, {}, 0, -1, 0, {}, 0, {}};
            if (depth + 1 < KEEP_OPEN_DEPTH) {
                frame.fd = fd;
            } else {
                top.shared.reset();  // deep folders hold no descriptor while below them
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
        Finish(done);
        if (m_options.m_pListener)
            m_options.m_pListener->FolderDone(done);
        if (top.fd >= 0)
            CloseFolder(top.fd);
        m_stack.pop_back();
        if (!m_stack.empty())
            AddChild(*m_stack.back().folder, done);
    }
    if (m_pReport) {
        m_pReport->m_folders = m_nFolders;
        m_pReport->m_files = m_nFiles;
    }
    return root.m_totalSize;
}
}  // namespace

int64_t ScanFolder(CFolderInfo& folder, const std::string& path, CScanReport* pReport,
                   const CScanOptions* pOptions)
{
    CScanner scanner(folder, pReport, pOptions);
    return scanner.Run(folder, path);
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
    const unsigned processors = std::max(std::thread::hardware_concurrency(), 1u);
    const unsigned running = RunningThreads();
    const unsigned busy = running > 1 ? running - 1 : 0;
    return int(std::clamp(processors > busy ? processors - busy : 1u, 1u, 8u));
}
