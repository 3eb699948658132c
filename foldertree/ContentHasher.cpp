#include "ContentHasher.h"

#include "ArchiveException.h"
#include "FolderEntries.h"
#include "FolderInfo.h"
#include "HashReading.h"
#include "FolderTreeTestOptions.h"
#include "NameCodec.h"
#include "OwnDescriptorTable.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <tuple>
#include <unordered_map>

namespace {
constexpr int MAX_HASH_THREADS = 16;
constexpr uint32_t ENCODED = UINT32_MAX;                   // a name whose bytes follow from the tree's units
constexpr uint32_t SELF = UINT32_MAX;                      // a file read for its own name
constexpr size_t LOOK_BATCH = 64;                          // files looked up per turn of a thread
constexpr int64_t EPOCH_DIFFERENCE_SECONDS = 11644473600;  // 1601-01-01 to 1970-01-01

// A write time as the tree records it (see EntryFields), to compare with what fstat says.
uint64_t RecordedTime(const struct timespec& t)
{
    const int64_t seconds = t.tv_sec + EPOCH_DIFFERENCE_SECONDS;
    if (seconds < 0)
        return 0;
    return uint64_t(seconds) * 10000000u + uint64_t(t.tv_nsec) / 100;
}

// Whether the file open as st is still the one the scan recorded as fd.
bool AsRecorded(const WIN32_FIND_DATAW& fd, const struct stat& st)
{
    return fd.FileSize() == uint64_t(st.st_size) && fd.ftLastWriteTime.Value() == RecordedTime(st.st_mtim);
}

// A name the scan had to change to store it (a line break became a picture of one) cannot
// be turned back into its bytes from the tree alone; nor, since both read alike, can a
// name that holds such a picture itself.
bool NeedsListing(std::u16string_view name)
{
    return name.find(LF_PICTURE) != std::u16string_view::npos || name.find(CR_PICTURE) != std::u16string_view::npos;
}

bool FolderNeedsListing(const CFolderInfo& folder)
{
    for (const CFolderLink& child : folder.m_subFolders)
        if (NeedsListing(child->m_findData.cFileName()))
            return true;
    for (const CFileInfo& file : folder.m_files)
        if (NeedsListing(file.m_findData.cFileName()))
            return true;
    return false;
}

// One file record that may be a regular file, with what hashing learns of it.
struct CPlannedFile {
    const CFileInfo* file = nullptr;
    uint64_t record = 0;      // its place in the catalog's order of file records
    uint32_t folder = 0;      // its folder's index among the planned folders
    uint32_t name = ENCODED;  // else the index of its bytes among the names a listing found
    uint32_t leader = SELF;   // else the file whose reading gives this one its hash (another name of it)
    HashState state = HashState::none;
    bool regular = false;  // a regular file when looked up: to be read
    int error = 0;         // why it is unreadable
    uint32_t uid = 0;
    uint32_t links = 0;
    uint64_t dev = 0;
    uint64_t ino = 0;
    uint64_t place = 0;  // where it lies on a rotational disk: the order of reading there
    CContentHashes::Hash hash{};
};

// What one reading thread has read, for the one thread that shows the progress.
struct alignas(64) CReadCount {
    std::atomic<int64_t> files{0};
    std::atomic<int64_t> bytes{0};
};

class CContentHasher {
public:
    CContentHasher(const std::string& path, CHashReport* report, const CHashOptions& options);
    ~CContentHasher();
    CContentHasher(const CContentHasher&) = delete;
    CContentHasher& operator=(const CContentHasher&) = delete;

    CContentHashes Run(const CFolderInfo& root);

private:
    struct CFrame {
        const CFolderInfo* folder;
        uint32_t path;
        size_t next = 0;
        // The bytes of each subfolder's and file's name when a listing had to find them.
        std::vector<std::string> folderNames, fileNames;
    };
    void Plan(const CFolderInfo& root);
    CFrame NewFrame(const CFolderInfo& folder, uint32_t path);
    void EnterChild(CFrame& parent, std::vector<CFrame>& stack);
    void PlanFiles(const CFrame& frame);
    void ListNames(CFrame& frame);
    std::string RelativePath(const CPlannedFile& item) const;

    void LookAll();
    void Look(CPlannedFile& item);
    void Unreadable(CPlannedFile& item, int error);

    void Arrange();
    void JoinLinks();
    bool Rotational(uint64_t dev);
    void OrderOnDisk();

    void ReadAll();
    void ReadOne(CHashReader& reader, CPlannedFile& item, CReadCount& count);
    void ReadOpened(CHashReader& reader, CPlannedFile& item, int fd, std::atomic<int64_t>& readBytes);
    void Publish();

    template <typename Work> void RunOnThreads(size_t threads, Work work);
    void Fail(std::exception_ptr error);

    CContentHashes Gather(size_t records);

    std::string m_strRootPath;  // "" for "/": the paths of problems start with it and a "/"
    std::string m_strPath;
    CHashReport* m_pReport;
    CHashOptions m_options;
    CProgressCounters m_ownProgress;
    CProgressCounters* m_pProgress;
    int m_nRootFd = -1;
    int m_nRootError = 0;
    uid_t m_euid;

    std::vector<std::string> m_folderPaths;  // below the root, "" for the root itself
    std::vector<bool> m_folderFound;         // false: a listing did not find the folder's name
    std::vector<std::string> m_names;        // names a listing found
    std::vector<CPlannedFile> m_items;       // in the catalog's order of file records
    uint64_t m_nRecords = 0;

    std::vector<uint32_t> m_sequential;  // on rotational disks: one at a time, in this order
    std::vector<uint32_t> m_parallel;    // elsewhere: on every thread
    std::vector<std::pair<uint64_t, bool>> m_rotational;
    std::atomic<size_t> m_nNext{0};
    std::unique_ptr<CReadCount[]> m_counts;
    size_t m_nCounts = 0;

    std::atomic<bool> m_stop{false};  // a thread failed: the others end too
    std::mutex m_mutex;
    std::condition_variable m_changed;
    size_t m_nRunning = 0;       // under the lock
    std::exception_ptr m_error;  // the first failure; under the lock
};

CContentHasher::CContentHasher(const std::string& path, CHashReport* report, const CHashOptions& options)
    : m_strRootPath(path == "/" ? std::string() : path), m_strPath(path), m_pReport(report), m_options(options),
      m_pProgress(options.m_pProgress ? options.m_pProgress : &m_ownProgress), m_euid(::geteuid())
{
    if (m_options.m_nThreads <= 0)
        m_options.m_nThreads = DefaultHashThreads();
    if (!m_options.m_isRotational)
        m_options.m_isRotational = IsRotationalDevice;
}

CContentHasher::~CContentHasher()
{
    if (m_nRootFd >= 0)
        ::close(m_nRootFd);
}

CContentHashes CContentHasher::Run(const CFolderInfo& root)
{
    m_nRootFd = ::open(m_strPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    m_nRootError = m_nRootFd >= 0 ? 0 : errno;
    ThrowIfProcessLimit(m_nRootError);
    Plan(root);
    LookAll();
    Arrange();
    ReadAll();
    return Gather(m_nRecords);
}

// The file records in the catalog's order: a folder's files after everything below its
// subfolders.
void CContentHasher::Plan(const CFolderInfo& root)
{
    m_folderPaths.emplace_back();
    m_folderFound.push_back(m_nRootFd >= 0);
    std::vector<CFrame> stack;
    stack.push_back(NewFrame(root, 0));
    while (!stack.empty()) {
        CFrame& top = stack.back();
        if (top.next < top.folder->m_subFolders.size()) {
            EnterChild(top, stack);
            continue;
        }
        PlanFiles(top);
        stack.pop_back();
    }
}

CContentHasher::CFrame CContentHasher::NewFrame(const CFolderInfo& folder, uint32_t path)
{
    if (m_options.m_pCancel && m_options.m_pCancel->load(std::memory_order_relaxed))
        throw CCancelledException();
    CFrame frame{&folder, path, 0, {}, {}};
    if (m_folderFound[path] && FolderNeedsListing(folder))
        ListNames(frame);
    return frame;
}

void CContentHasher::EnterChild(CFrame& parent, std::vector<CFrame>& stack)
{
    const size_t i = parent.next++;
    const CFolderInfo& child = *parent.folder->m_subFolders[i];
    const std::string name =
        parent.folderNames.empty() ? EncodeNativeName(child.m_findData.cFileName()) : parent.folderNames[i];
    const std::string& base = m_folderPaths[parent.path];
    m_folderPaths.push_back(base.empty() ? name : base + "/" + name);
    m_folderFound.push_back(m_folderFound[parent.path] && !name.empty());
    const uint32_t path = uint32_t(m_folderPaths.size() - 1);
    stack.push_back(NewFrame(child, path));  // parent is gone with the push
}

void CContentHasher::PlanFiles(const CFrame& frame)
{
    const auto& files = frame.folder->m_files;
    for (size_t i = 0; i < files.size(); ++i) {
        const uint64_t record = m_nRecords++;
        // The scan records a symbolic link with this attribute and never follows one.
        if (files[i].m_findData.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            continue;
        CPlannedFile item;
        item.file = &files[i];
        item.record = record;
        item.folder = frame.path;
        if (!frame.fileNames.empty()) {
            item.name = uint32_t(m_names.size());
            m_names.push_back(frame.fileNames[i]);
        }
        m_items.push_back(item);
    }
}

// Finds the bytes of every name in the folder by listing it: each name of the tree takes
// the next entry, in listing order, whose name reads as it does, folders among folders. A
// name no entry reads as any more stays empty: gone since the scan.
void CContentHasher::ListNames(CFrame& frame)
{
    std::unordered_map<std::u16string, std::deque<std::string>> folders, others;
    const std::string& relative = m_folderPaths[frame.path];
    CParentFolder parent(m_nRootFd, relative.empty() ? std::string(".") : relative);
    int error = parent.Error();
    const int fd = parent.Fd() >= 0 ? OpenBelow(parent.Fd(), parent.Leaf(), O_DIRECTORY, false, error) : -1;
    ThrowIfProcessLimit(error);
    if (fd >= 0) {
        std::vector<char> buffer(size_t{64} * 1024);
        ForEachFolderEntry(
            fd, buffer, CLeftOutEntry{}, error,
            [&](std::string_view name, const struct statx* sx) {
                auto& list = !sx || S_ISDIR(sx->stx_mode) ? folders : others;
                list[DecodeNativeName(name)].emplace_back(name);
            },
            nullptr, true);
        ::close(fd);
        ThrowIfProcessLimit(error);
    }
    auto take = [](std::unordered_map<std::u16string, std::deque<std::string>>& list, std::u16string_view name) {
        const auto found = list.find(std::u16string(name));
        if (found == list.end() || found->second.empty())
            return std::string();
        std::string bytes = std::move(found->second.front());
        found->second.pop_front();
        return bytes;
    };
    for (const CFolderLink& child : frame.folder->m_subFolders)
        frame.folderNames.push_back(take(folders, child->m_findData.cFileName()));
    for (const CFileInfo& file : frame.folder->m_files)
        frame.fileNames.push_back(take(others, file.m_findData.cFileName()));
}

std::string CContentHasher::RelativePath(const CPlannedFile& item) const
{
    std::string path = m_folderPaths[item.folder];
    if (!path.empty())
        path += '/';
    if (item.name == ENCODED)
        AppendEncodedNativeName(item.file->m_findData.cFileName(), path);
    else
        path += m_names[item.name];
    return path;
}

void CContentHasher::Unreadable(CPlannedFile& item, int error)
{
    ThrowIfProcessLimit(error);
    item.state = HashState::unreadable;
    item.error = error;
    item.regular = false;
}

void CContentHasher::LookAll()
{
    m_nNext.store(0, std::memory_order_relaxed);
    const size_t threads = std::min(size_t(m_options.m_nThreads), m_items.size() / LOOK_BATCH + 1);
    RunOnThreads(threads, [this](size_t) {
        for (;;) {
            const size_t from = m_nNext.fetch_add(LOOK_BATCH, std::memory_order_relaxed);
            if (from >= m_items.size())
                return;
            if ((m_options.m_pCancel && m_options.m_pCancel->load(std::memory_order_relaxed)) ||
                m_stop.load(std::memory_order_relaxed))
                throw CCancelledException();
            for (size_t i = from; i < std::min(from + LOOK_BATCH, m_items.size()); ++i)
                Look(m_items[i]);
        }
    });
}

// What the file system holds under the item's name now: only a regular file is read.
void CContentHasher::Look(CPlannedFile& item)
{
    if (!m_folderFound[item.folder] || (item.name != ENCODED && m_names[item.name].empty()))
        return Unreadable(item, m_nRootFd >= 0 ? ENOENT : m_nRootError);
    const CParentFolder parent(m_nRootFd, RelativePath(item));
    if (parent.Fd() < 0)
        return Unreadable(item, parent.Error());
    struct statx sx;
    if (::statx(parent.Fd(), parent.Leaf(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_UID | STATX_NLINK | STATX_INO, &sx) != 0)
        return Unreadable(item, errno);
    if (!S_ISREG(sx.stx_mode))
        return;  // a device, a FIFO, a socket, a folder: nothing to hash, and never opened
    item.regular = true;
    item.uid = sx.stx_uid;
    item.links = sx.stx_nlink;
    item.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    item.ino = sx.stx_ino;
    item.place = sx.stx_ino;
}

void CContentHasher::Arrange()
{
    JoinLinks();
    int64_t files = 0, bytes = 0;
    for (uint32_t i = 0; i < m_items.size(); ++i) {
        const CPlannedFile& item = m_items[i];
        if (!item.regular || item.leader != SELF)
            continue;
        (Rotational(item.dev) ? m_sequential : m_parallel).push_back(i);
        ++files;
        bytes += int64_t(item.file->GetSize());
    }
    SetCounter(m_pProgress->m_filesToHash, files);
    SetCounter(m_pProgress->m_bytesToHash, bytes);
    OrderOnDisk();
}

// A file with several names is read for the first of them; the others take its hash.
void CContentHasher::JoinLinks()
{
    std::vector<uint32_t> linked;
    for (uint32_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].regular && m_items[i].links > 1)
            linked.push_back(i);
    std::sort(linked.begin(), linked.end(), [this](uint32_t a, uint32_t b) {
        const CPlannedFile &x = m_items[a], &y = m_items[b];
        return std::tie(x.dev, x.ino, a) < std::tie(y.dev, y.ino, b);
    });
    for (size_t i = 1; i < linked.size(); ++i) {
        CPlannedFile& first = m_items[linked[i - 1]];
        CPlannedFile& item = m_items[linked[i]];
        if (item.dev == first.dev && item.ino == first.ino)
            item.leader = first.leader == SELF ? linked[i - 1] : first.leader;
    }
}

bool CContentHasher::Rotational(uint64_t dev)
{
    for (const auto& [known, rotational] : m_rotational)
        if (known == dev)
            return rotational;
    const bool rotational = m_options.m_isRotational(dev_t(dev));
    m_rotational.emplace_back(dev, rotational);
    return rotational;
}

// The files of a rotational disk in the order they lie on it, so its head moves one way:
// by the first extent's place where the file system tells it for every file of the
// device, else by inode.
void CContentHasher::OrderOnDisk()
{
    auto byPlace = [this](uint32_t a, uint32_t b) {
        const CPlannedFile &x = m_items[a], &y = m_items[b];
        return std::tie(x.dev, x.place, a) < std::tie(y.dev, y.place, b);
    };
    std::sort(m_sequential.begin(), m_sequential.end(), byPlace);  // inode order first: the lookups go that way
    if (!m_options.m_bFirstExtents)
        return;
    std::vector<uint64_t> untold;  // devices whose file system does not tell
    for (const uint32_t i : m_sequential) {
        CPlannedFile& item = m_items[i];
        if (m_options.m_pCancel && m_options.m_pCancel->load(std::memory_order_relaxed))
            throw CCancelledException();
        if (std::find(untold.begin(), untold.end(), item.dev) != untold.end())
            continue;
        const CParentFolder parent(m_nRootFd, RelativePath(item));
        int error = 0;
        const int fd = parent.Fd() >= 0 ? OpenBelow(parent.Fd(), parent.Leaf(), 0, true, error) : -1;
        ThrowIfProcessLimit(error);
        struct stat st;
        const bool told = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && FirstExtentPlace(fd, item.place);
        if (fd >= 0)
            ::close(fd);
        if (!told && fd >= 0)
            untold.push_back(item.dev);
    }
    for (const uint32_t i : m_sequential)
        if (std::find(untold.begin(), untold.end(), m_items[i].dev) != untold.end())
            m_items[i].place = m_items[i].ino;
    std::sort(m_sequential.begin(), m_sequential.end(), byPlace);
}

void CContentHasher::ReadAll()
{
    const bool inline_ = m_options.m_nThreads <= 1 || m_parallel.size() <= 1;
    const size_t threads = inline_ ? 1 : std::min(size_t(m_options.m_nThreads), m_parallel.size() + 1);
    m_nCounts = threads;
    m_counts = std::make_unique<CReadCount[]>(threads);
    m_nNext.store(0, std::memory_order_relaxed);
    RunOnThreads(threads, [this](size_t k) {
        if (InjectedFault(g_folderTreeTestOptions.m_nFailAllocation))
            throw std::bad_alloc();
        CHashReader reader(m_options.m_pCancel, m_stop);
        if (k == 0)
            for (const uint32_t i : m_sequential)
                ReadOne(reader, m_items[i], m_counts[0]);
        for (;;) {
            const size_t next = m_nNext.fetch_add(1, std::memory_order_relaxed);
            if (next >= m_parallel.size())
                return;
            ReadOne(reader, m_items[m_parallel[next]], m_counts[k]);
        }
    });
    if (threads > 1)
        Publish();
}

void CContentHasher::ReadOne(CHashReader& reader, CPlannedFile& item, CReadCount& count)
{
    const CParentFolder parent(m_nRootFd, RelativePath(item));
    if (parent.Fd() < 0)
        return Unreadable(item, parent.Error());
    int error = 0;
    int fd = -1;
    if (InjectedFault(g_folderTreeTestOptions.m_nFailFileOpen))
        error = g_folderTreeTestOptions.m_nOpenErrno.load(std::memory_order_relaxed);
    else
        fd = OpenBelow(parent.Fd(), parent.Leaf(), 0, m_euid == 0 || item.uid == m_euid, error);
    if (fd < 0)
        return Unreadable(item, error);
    struct CClose {
        int fd;
        ~CClose() { ::close(fd); }
    } const closing{fd};
    // A thread that reads alone counts into the job's counters itself.
    const bool alone = m_nCounts == 1;
    ReadOpened(reader, item, fd, alone ? m_pProgress->m_hashedBytes : count.bytes);
    BumpCounter(alone ? m_pProgress->m_hashedFiles : count.files);
}

void CContentHasher::ReadOpened(CHashReader& reader, CPlannedFile& item, int fd, std::atomic<int64_t>& readBytes)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return Unreadable(item, errno);
    // Another file in its place since it was looked up, or one not as the scan saw it.
    item.state = HashState::changed;
    if (!S_ISREG(st.st_mode) || st.st_dev != item.dev || st.st_ino != item.ino ||
        !AsRecorded(item.file->m_findData, st))
        return;
    if (m_options.m_pHooks && m_options.m_pHooks->m_opened)
        m_options.m_pHooks->m_opened(m_strRootPath + "/" + RelativePath(item), fd);
    int error = 0;
    switch (reader.Read(fd, item.file->GetSize(), item.hash, readBytes, error)) {
    case CHashReader::Outcome::readError:
        return Unreadable(item, error);
    case CHashReader::Outcome::grown:
        return;
    case CHashReader::Outcome::hashed:
        break;
    }
    if (::fstat(fd, &st) == 0 && AsRecorded(item.file->m_findData, st))
        item.state = HashState::hashed;
}

// The reading threads' counts into the job's counters; one thread only ever calls this.
void CContentHasher::Publish()
{
    int64_t files = 0, bytes = 0;
    for (size_t k = 0; k < m_nCounts; ++k) {
        files += m_counts[k].files.load(std::memory_order_relaxed);
        bytes += m_counts[k].bytes.load(std::memory_order_relaxed);
    }
    SetCounter(m_pProgress->m_hashedFiles, files);
    SetCounter(m_pProgress->m_hashedBytes, bytes);
}

void CContentHasher::Fail(std::exception_ptr error)
{
    std::lock_guard lock(m_mutex);
    if (!m_error)
        m_error = std::move(error);
    m_stop.store(true, std::memory_order_relaxed);
}

// Runs work(k) for k below threads: on this thread alone for one, else each on a thread of
// its own with its own table of descriptors while this one shows the progress. The first
// failure of any of them stops the others and is thrown here once all have ended.
template <typename Work> void CContentHasher::RunOnThreads(size_t threads, Work work)
{
    if (threads <= 1) {
        work(0);
        return;
    }
    std::vector<std::thread> started;
    auto body = [this, &work](size_t k) {
        UseOwnDescriptorTable();
        try {
            work(k);
        } catch (...) {
            Fail(std::current_exception());
        }
        std::lock_guard lock(m_mutex);
        --m_nRunning;
        m_changed.notify_all();
    };
    try {
        for (size_t k = 0; k < threads; ++k) {
            {
                std::lock_guard lock(m_mutex);
                ++m_nRunning;
            }
            try {
                started.push_back(StartThread([body, k] { body(k); }));
            } catch (...) {
                std::lock_guard lock(m_mutex);
                --m_nRunning;
                throw;
            }
        }
    } catch (...) {
        Fail(std::current_exception());
    }
    {
        std::unique_lock lock(m_mutex);
        while (!m_changed.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_nRunning == 0; })) {
            lock.unlock();
            Publish();
            lock.lock();
        }
    }
    for (std::thread& thread : started)
        thread.join();
    if (m_error)
        std::rethrow_exception(m_error);
}

CContentHashes CContentHasher::Gather(size_t records)
{
    CContentHashes hashes;
    hashes.m_states.assign(records, HashState::none);
    for (CPlannedFile& item : m_items) {
        if (item.leader != SELF) {
            const CPlannedFile& read = m_items[item.leader];
            // Both names were recorded alike unless the file changed between them.
            const bool alike = item.file->GetSize() == read.file->GetSize() &&
                               item.file->m_findData.ftLastWriteTime == read.file->m_findData.ftLastWriteTime;
            item.state = alike || read.state != HashState::hashed ? read.state : HashState::changed;
            item.error = read.error;
            item.hash = read.hash;
        }
        hashes.m_states[item.record] = item.state;
        if (item.state == HashState::hashed)
            hashes.m_hashes.push_back(item.hash);
        if (!m_pReport)
            continue;
        m_pReport->m_hashedFiles += item.state == HashState::hashed;
        const bool unreadable = item.state == HashState::unreadable;
        if (!unreadable && item.state != HashState::changed)
            continue;
        ++(unreadable ? m_pReport->m_unreadableFiles : m_pReport->m_changedFiles);
        if (m_pReport->m_problems.size() < CHashReport::MAX_LISTED_PROBLEMS)
            m_pReport->m_problems.push_back(
                {unreadable ? CHashProblem::Kind::unreadableFile : CHashProblem::Kind::changedFile,
                 m_strRootPath + "/" + RelativePath(item), unreadable ? item.error : 0});
    }
    return hashes;
}
}  // namespace

int DefaultHashThreads()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const int processors = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return std::clamp(processors, 1, MAX_HASH_THREADS);
}

bool IsRotationalDevice(dev_t dev)
{
    if (major(dev) == 0)
        return false;  // no block device: memory, a network, a file system of several disks
    char path[96];
    // A partition has no queue of its own: its disk's is one folder up.
    for (const char* queue : {"queue", "../queue"}) {
        std::snprintf(path, sizeof path, "/sys/dev/block/%u:%u/%s/rotational", major(dev), minor(dev), queue);
        if (FILE* file = std::fopen(path, "re")) {
            const int flag = std::fgetc(file);
            std::fclose(file);
            return flag == '1';
        }
    }
    return false;
}

CContentHashes HashContents(const CFolderInfo& root, const std::string& path, CHashReport* pReport,
                            const CHashOptions* pOptions)
{
    CContentHasher hasher(path, pReport, pOptions ? *pOptions : CHashOptions{});
    return hasher.Run(root);
}
