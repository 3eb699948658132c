#include "ScanFolder.h"

#include "ArchiveException.h"
#include "FolderInfo.h"
#include "NameCodec.h"
#include "ProgressCounters.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

struct CDescriptor {
    int fd = -1;
    CDescriptor() = default;
    explicit CDescriptor(int f) : fd(f) {}
    CDescriptor(const CDescriptor&) = delete;
    CDescriptor& operator=(const CDescriptor&) = delete;
    ~CDescriptor() { Reset(); }
    void Reset(int f = -1)
    {
        if (fd >= 0)
            ::close(fd);
        fd = f;
    }
};

struct CFolderId {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const CFolderId&) const = default;
};

CFolderId IdOf(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return {};
    return {st.st_dev, st.st_ino};
}

// One folder whose entries have been read and whose child folders are being scanned.
struct CFrame {
    CFolderInfo* folder;
    CFolderId id;
    std::string name;                     // bytes of this folder's own name
    std::vector<std::string> childNames;  // bytes of each child folder's name, list order
    size_t nextChild = 0;
};

class CScanner {
public:
    CScanner(CFolderInfo& root, CScanReport* report, const CScanOptions* options)
        : m_pool(root.NamePool()), m_pReport(report)
    {
        if (options)
            m_options = *options;
    }

    int64_t Run(CFolderInfo& root, const std::string& path);

private:
    bool ReadEntries(CFrame& frame);
    void AddEntry(CFrame& frame, std::string_view name, const struct statx& sx);
    bool MoveTo(size_t depth);
    static void Finish(CFolderInfo& folder);
    static void AddChild(CFolderInfo& parent, const CFolderInfo& child);

    CNamePool& m_pool;
    CScanReport* m_pReport;
    CScanOptions m_options;
    std::string m_strRootPath;
    std::vector<CFrame> m_stack;
    CDescriptor m_cur;         // the folder of m_stack[m_curDepth], or -1
    size_t m_curDepth = 0;
    std::u16string m_scratch;  // decoded name, reused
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
    if (AppendNativeName(name, m_scratch) && m_pReport)
        ++m_pReport->m_changedNames;
    fd.names = m_pool.Add(m_scratch, {});

    CFolderInfo& folder = *frame.folder;
    if (fd.IsDirectory()) {
        auto child = std::make_unique<CFolderInfo>();
        child->m_findData = fd;
        child->m_parent = &folder;
        folder.m_subFolders.push_back(std::move(child));
        frame.childNames.emplace_back(name);
        return;
    }
    folder.m_files.emplace_back();
    folder.m_files.back().m_findData = fd;
    const int64_t size = int64_t(sx.stx_size);
    BumpCounter(g_scannedFiles);
    folder.m_fileCount += 1;
    folder.m_totalSize += size;
}

// Lists the folder open in m_cur completely, so its descriptor is free before we descend.
bool CScanner::ReadEntries(CFrame& frame)
{
    if (m_options.m_pCancel && m_options.m_pCancel->load(std::memory_order_relaxed))
        throw CCancelledException();
    const int listFd = ::dup(m_cur.fd);
    if (listFd < 0)
        return false;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return false;
    }
    struct statx sx;
    const unsigned mask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_BTIME;
    while (struct dirent* entry = ::readdir(dir)) {  // an error ends the listing like its end
        const char* name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        if (::statx(m_cur.fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &sx) != 0) {
            if (errno == ENOENT)
                continue;  // gone since it was listed
            // Still record the entry, with what the listing itself says.
            std::memset(&sx, 0, sizeof sx);
            sx.stx_mode = entry->d_type == DT_DIR ? S_IFDIR | S_IWUSR : entry->d_type == DT_LNK ? S_IFLNK | S_IWUSR : S_IFREG | S_IWUSR;
        }
        if (m_options.m_bSkip && sx.stx_ino == m_options.m_skipInode &&
            makedev(sx.stx_dev_major, sx.stx_dev_minor) == m_options.m_skipDevice)
            continue;
        AddEntry(frame, name, sx);
    }
    ::closedir(dir);
    return true;
}

// Makes m_cur the folder of m_stack[depth], which is an ancestor of (or equal to) the
// folder open now: one openat of "../.." climbs several levels; the folder's identity is
// checked so a folder moved during the scan is never mistaken for its old parent.
bool CScanner::MoveTo(size_t depth)
{
    if (m_cur.fd >= 0 && m_curDepth == depth)
        return true;
    if (m_cur.fd >= 0 && m_curDepth > depth) {
        std::string up;
        for (size_t i = depth; i < m_curDepth; ++i)
            up += i == depth ? ".." : "/..";
        const int fd = ::openat(m_cur.fd, up.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        m_cur.Reset(fd);
        m_curDepth = depth;
        if (fd >= 0 && IdOf(fd) == m_stack[depth].id)
            return true;
    }
    // Fall back to the full path from the scanned folder.
    std::string path = m_strRootPath;
    for (size_t i = 1; i <= depth; ++i)
        path += '/' + m_stack[i].name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    m_cur.Reset(fd);
    m_curDepth = depth;
    if (fd >= 0 && IdOf(fd) == m_stack[depth].id)
        return true;
    m_cur.Reset();
    return false;
}

void CScanner::Finish(CFolderInfo& folder)
{
    folder.m_findData.nFileSizeLow = uint32_t(uint64_t(folder.m_totalSize));
    folder.m_findData.nFileSizeHigh = uint32_t(uint64_t(folder.m_totalSize) >> 32);
}

void CScanner::AddChild(CFolderInfo& parent, const CFolderInfo& child)
{
    BumpCounter(g_scannedFolders);
    parent.m_folderCount += child.m_folderCount + 1;
    parent.m_totalSize += child.m_totalSize;
}

int64_t CScanner::Run(CFolderInfo& root, const std::string& path)
{
    m_strRootPath = path;
    m_cur.Reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (m_cur.fd < 0) {
        if (m_pReport)
            ++m_pReport->m_unreadableFolders;
        return 0;
    }
    m_stack.push_back({&root, IdOf(m_cur.fd), {}, {}, 0});
    m_curDepth = 0;
    if (!ReadEntries(m_stack.back())) {
        if (m_pReport)
            ++m_pReport->m_unreadableFolders;
        return 0;
    }
    while (!m_stack.empty()) {
        const size_t depth = m_stack.size() - 1;
        CFrame& top = m_stack.back();
        if (top.nextChild < top.childNames.size()) {
            const size_t i = top.nextChild++;
            CFolderInfo& child = *top.folder->m_subFolders[i];
            int fd = -1;
            if (MoveTo(depth))
                fd = ::openat(m_cur.fd, top.childNames[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                // Cannot be listed: an empty folder that keeps the size its listing gave.
                if (m_pReport)
                    ++m_pReport->m_unreadableFolders;
                AddChild(*top.folder, child);
                continue;
            }
            std::string name = std::move(top.childNames[i]);
            m_cur.Reset(fd);
            m_curDepth = depth + 1;
            m_stack.push_back({&child, IdOf(fd), std::move(name), {}, 0});
            if (!ReadEntries(m_stack.back()) && m_pReport)
                ++m_pReport->m_unreadableFolders;
            continue;
        }
        CFolderInfo& done = *top.folder;
        Finish(done);
        m_stack.pop_back();
        if (!m_stack.empty())
            AddChild(*m_stack.back().folder, done);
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
