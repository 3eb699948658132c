#include "LibraryIndex.h"

#include "ArchiveException.h"
#include "AtomicFile.h"
#include "CatalogLibrary.h"
#include "CatalogNames.h"
#include "FolderTreeTestOptions.h"
#include "FreshPart.h"
#include "IndexManifest.h"
#include "IndexPart.h"
#include "LibraryIndexTestOptions.h"
#include "NameCodec.h"
#include "Processors.h"
#include "RegularFile.h"
#include "SystemErrorText.h"
#include "FileErrorMessage.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

namespace {

// Holds the index folder's lock file for one update at a time; searches do not take it.
class CUpdateLock {
public:
    explicit CUpdateLock(const std::string& indexFolder)
        : m_fd(::open((indexFolder + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666)), m_error(errno)
    {}
    ~CUpdateLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);  // also lets the lock go
    }
    CUpdateLock(const CUpdateLock&) = delete;
    CUpdateLock& operator=(const CUpdateLock&) = delete;

    enum class Taken { yes, cancelled, timedOut, failed };

    // Waits for another update to end, at most wait.m_limit: a stopped process may hold the
    // lock for ever. wait.m_pWaiting is set while it waits.
    Taken Take(const std::atomic<bool>& cancel, const CIndexLockWait& wait)
    {
        if (m_fd < 0)
            return Taken::failed;
        const auto until = std::chrono::steady_clock::now() + wait.m_limit;
        for (bool first = true;; first = false) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
                return Ended(wait, Taken::yes);
            if (errno != EWOULDBLOCK && errno != EINTR) {
                m_error = errno;
                return Ended(wait, Taken::failed);
            }
            if (cancel.load(std::memory_order_relaxed))
                return Ended(wait, Taken::cancelled);
            if (std::chrono::steady_clock::now() >= until)
                return Ended(wait, Taken::timedOut);
            if (first && wait.m_pWaiting)
                wait.m_pWaiting->store(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    int Error() const { return m_error ? m_error : EIO; }

private:
    static Taken Ended(const CIndexLockWait& wait, Taken taken)
    {
        if (wait.m_pWaiting)
            wait.m_pWaiting->store(false);
        return taken;
    }

    int m_fd;
    int m_error;
};

// The process id, the clock and a counter together keep names apart between processes, runs and
// threads. For catalog 7 the first name in a process has the form c7-pid-time-1.qix, with pid and
// time in hexadecimal. The leading c and the ending must stay as IsPartName expects them, or
// leftovers would not be cleared away.
std::string NewPartName(int64_t catalogId)
{
    static std::atomic<unsigned> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    char name[96];
    std::snprintf(name, sizeof name, "c%lld-%lx-%llx-%u.qix", (long long)catalogId, (long)::getpid(),
                  (unsigned long long)now, ++counter);
    return name;
}

bool IsPartName(const char* name)
{
    const std::string_view n(name);
    return n.size() > 4 && n[0] == 'c' && n.substr(n.size() - 4) == ".qix";
}

// Where the part file of that name lies.
std::string PartPath(const std::string& indexFolder, const std::string& name)
{
    std::string path = indexFolder;
    path += '/';
    path += name;
    return path;
}

void RemoveParts(const std::string& indexFolder, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        ::unlink(PartPath(indexFolder, name).c_str());
}

// Every part file the manifest does not name: left over from earlier updates (cancelled ones
// remove their own; killed ones cannot). Only while holding the lock, so none of them is
// being written.
void RemoveUnlisted(const std::string& indexFolder, const CManifest& manifest)
{
    std::set<std::string> listed;
    for (const CManifestEntry& e : manifest.m_entries)
        listed.insert(e.m_strPartName);
    // Names are gathered first and deleted after the folder is closed, so the listing is not
    // changed while it is being read.
    std::vector<std::string> old;
    if (DIR* dir = ::opendir(indexFolder.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            if (IsPartName(e->d_name) && !listed.count(e->d_name))
                old.push_back(e->d_name);
        }
        ::closedir(dir);
    }
    RemoveParts(indexFolder, old);
}

std::u16string NotRegularNote(const std::string& path, std::u16string_view what)
{
    return DecodeNativeName(path) + u" は通常のファイルではないため、" + std::u16string(what);
}

// Whether path is there and is not a regular file (stat does not open it, so a FIFO does not
// block).
bool IsThereButNotRegular(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

// Makes the manifest's place safe to write: a FIFO, device or socket in the index folder
// itself is only a name there and is removed (a rename over it would do the same); where a
// symbolic link leads to something that is not a regular file, nothing is written through
// it. False (and error) when the manifest must not be written.
bool ClearManifestPlace(const std::string& indexFolder, CIndexUpdateOutcome& outcome, std::u16string& error)
{
    const std::string path = ManifestPath(indexFolder);
    struct stat named, target;
    if (::lstat(path.c_str(), &named) != 0 || S_ISREG(named.st_mode) || S_ISDIR(named.st_mode))
        return true;  // CAtomicFile says what is wrong with a folder
    if (S_ISLNK(named.st_mode)) {
        if (::stat(path.c_str(), &target) != 0 || S_ISREG(target.st_mode))
            return true;
        error = DecodeNativeName(path) +
                u" は通常のファイルではないものを指すシンボリックリンクのため、書き換えませんでした。"
                u"索引は更新していません (このリンクを削除すれば、次の更新で作り直します)。";
        return false;
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        error = FileErrorMessage(errno, DecodeNativeName(path));
        return false;
    }
    outcome.m_notes.push_back(NotRegularNote(path, u"削除して作り直しました。"));
    return true;
}

std::u16string ChangedWhileRead(const std::string& path)
{
    return DecodeNativeName(path) + u" は読み込み中に変更されました。";
}

// What building one catalog's part came to.
struct CBuilt {
    bool m_bDone = false;
    CManifestEntry m_entry;
    std::optional<CLibraryProblem> m_problem;
    bool m_bCancelled = false;
    std::exception_ptr m_error;  // a part that could not be written
};

// Reads one catalog and writes its part under a new name.
// The reader and writer of one build thread, reused for each of its catalogs.
struct CBuilder {
    CCatalogNames names;
    CPartWriter writer;
};

void BuildPart(const std::string& indexFolder, const CLibraryCatalog& catalog, const std::atomic<bool>& cancel,
               CProgressCounters& progress, CBuilder& builder, CBuilt& built)
{
    CFileIdentity before, after;
    if (!IdentityOfPath(catalog.m_strPath, before)) {
        // A FIFO or a device named like a catalog is said as what it is, with the reason.
        struct stat st;
        const int error = ::stat(catalog.m_strPath.c_str(), &st) == 0 ? NotRegularFileError(st.st_mode) : errno;
        const std::u16string path = DecodeNativeName(catalog.m_strPath);
        built.m_problem = CLibraryProblem{catalog.m_id, error == ERROR_NOT_REGULAR_FILE
                                                            ? path + u" は通常のファイルではありません。"
                                                            : FileErrorMessage(error ? error : ENOENT, path)};
        return;
    }
    if (InjectedFault(g_libraryIndexTestOptions.m_nFailPartMemory))
        throw std::bad_alloc();
    CCatalogNames& names = builder.names;
    const CStreamOutcome read = names.Read(catalog.m_strPath, cancel, &progress);
    if (read.m_status == LoadStatus::cancelled) {
        built.m_bCancelled = true;
        return;
    }
    if (read.m_status != LoadStatus::loaded) {
        built.m_problem = CLibraryProblem{catalog.m_id, read.m_strMessage};
        return;
    }
    if (!IdentityOfPath(catalog.m_strPath, after) || after != before) {
        built.m_problem = CLibraryProblem{catalog.m_id, ChangedWhileRead(catalog.m_strPath)};
        return;
    }
    CManifestEntry& entry = built.m_entry;
    entry.m_catalogId = catalog.m_id;
    entry.m_strCatalogPath = catalog.m_strPath;
    entry.m_catalog = before;
    entry.m_strPartName = NewPartName(catalog.m_id);
    // A new name of its own, which no manifest names yet: written in place, not flushed to the
    // disk (the manifest is; a part lost by a power failure fails its checksum and is rebuilt).
    const std::string path = indexFolder + "/" + entry.m_strPartName;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        throw CFileException(CFileException::open, errno, path);
    try {
        entry.m_signature = builder.writer.Write(fd, path, catalog.m_id, names);
        entry.m_keys = builder.writer.Keys();
    } catch (...) {
        ::close(fd);
        ::unlink(path.c_str());
        throw;
    }
    const bool known = IdentityOfDescriptor(fd, entry.m_part);
    const int error = errno;
    if (::close(fd) != 0 || !known) {
        ::unlink(path.c_str());
        throw CFileException(CFileException::write, known ? errno : error, path);
    }
    built.m_bDone = true;
}

// How many catalogs are built at once: one on each processor the process may use (noting a
// catalog's trigrams is most of a build, and one core's work). A catalog's names and the
// writer's tables take some 200 bytes an entry, so beyond four at once a build starts only
// while the entries of those being built stay within a bound.
constexpr size_t ALWAYS_AT_ONCE = 4;
constexpr int64_t ENTRIES_AT_ONCE = int64_t(8) << 20;  // about 1.6 GB of names and tables

class CBuildBudget {
public:
    // Waits until a catalog of that many entries may be built (or the update is cancelled,
    // which the build then notices at once).
    void Take(int64_t entries, const std::atomic<bool>& cancel)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (m_building >= ALWAYS_AT_ONCE && m_entries + entries > ENTRIES_AT_ONCE &&
               !cancel.load(std::memory_order_relaxed))
            m_given.wait_for(lock, std::chrono::milliseconds(20));
        ++m_building;
        m_entries += entries;
    }
    void Give(int64_t entries)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            --m_building;
            m_entries -= entries;
        }
        m_given.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_given;
    size_t m_building = 0;  // under m_mutex
    int64_t m_entries = 0;  // under m_mutex
};

// Builds one part within budget.
void BuildPartInBudget(const std::string& indexFolder, const CLibraryCatalog& catalog, const std::atomic<bool>& cancel,
                       CProgressCounters& progress, CBuilder& builder, CBuildBudget& budget, CBuilt& built)
{
    const int64_t entries = std::max<int64_t>(0, catalog.m_folderCount) + std::max<int64_t>(0, catalog.m_fileCount) + 1;
    budget.Take(entries, cancel);
    struct CGive {
        CBuildBudget& budget;
        int64_t entries;
        ~CGive() { budget.Give(entries); }
    } give{budget, entries};
    BuildPart(indexFolder, catalog, cancel, progress, builder, built);
}

// Builds the parts of catalogs[i] for each i in todo on as many threads as the process may
// use, within CBuildBudget. Each thread counts into its own counters; this thread sums them
// into progress until all have ended. When the system starts fewer threads than asked (a
// limit on processes, little memory), those started do all the work; when it starts none,
// this thread does it. Each part is built by one thread alone, so its bytes do not depend on
// how many there are. Returns what a build thread met outside any one part (its buffers
// could not be had), or null.
std::exception_ptr BuildParts(const std::string& indexFolder, const std::vector<CLibraryCatalog>& catalogs,
                              const std::vector<size_t>& todo, const std::atomic<bool>& cancel,
                              CProgressCounters& progress, std::vector<CBuilt>& built)
{
    const size_t threads = std::min<size_t>(todo.size(), UsableProcessors());
    CBuildBudget budget;
    std::vector<CProgressCounters> counters(threads);
    std::atomic<size_t> next{0};
    std::mutex endMutex;
    std::condition_variable endSignal;
    size_t ended = 0;            // under endMutex
    std::exception_ptr failure;  // under endMutex
    std::vector<std::thread> workers;
    workers.reserve(threads);
    const int64_t before = ReadCounter(progress.m_loadedFiles);
    const int64_t doneBefore = ReadCounter(progress.m_scannedFolders);
    auto work = [&](size_t t) {
        std::exception_ptr error;
        try {
            CBuilder builder;
            for (size_t k; (k = next.fetch_add(1)) < todo.size();) {
                CBuilt& slot = built[todo[k]];
                try {
                    BuildPartInBudget(indexFolder, catalogs[todo[k]], cancel, counters[t], builder, budget, slot);
                } catch (...) {
                    slot.m_error = std::current_exception();
                }
                BumpCounter(counters[t].m_scannedFolders);
            }
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> lock(endMutex);
            ++ended;
            if (error && !failure)
                failure = error;
        }
        endSignal.notify_one();
    };
    for (size_t t = 0; t < threads; ++t) {
        try {
            if (InjectedFault(g_libraryIndexTestOptions.m_nFailThreadStart))
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            workers.emplace_back(work, t);
        } catch (const std::system_error&) {
            break;
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    auto sum = [&] {
        int64_t loaded = 0, done = 0;
        for (const CProgressCounters& c : counters) {
            loaded += ReadCounter(c.m_loadedFiles);
            done += ReadCounter(c.m_scannedFolders);
        }
        SetCounter(progress.m_loadedFiles, before + loaded);
        SetCounter(progress.m_scannedFolders, doneBefore + done);
    };
    if (workers.empty() && threads > 0) {
        work(0);
    } else {
        // Woken by the last worker's end, so a small update does not wait out a polling step.
        std::unique_lock<std::mutex> lock(endMutex);
        while (!endSignal.wait_for(lock, std::chrono::milliseconds(20), [&] { return ended == workers.size(); }))
            sum();
    }
    for (std::thread& w : workers)
        w.join();
    sum();
    return failure;
}

// The index folder, made when missing. Something else of its name (a file) is said as what
// it is, not as the lock file's ENOTDIR, which would read as "not found".
bool MakeFolder(const std::string& folder, std::u16string& error)
{
    if (::mkdir(folder.c_str(), 0777) == 0)
        return true;
    int why = errno;
    struct stat st;
    if (why == EEXIST) {
        if (::stat(folder.c_str(), &st) != 0)
            why = errno;  // a link leading nowhere
        else if (S_ISDIR(st.st_mode))
            return true;
    }
    if (why == EEXIST || why == ENOTDIR) {
        error = u"索引のフォルダがフォルダではありません: " + DecodeNativeName(folder) + u" (" +
                Utf8ToUtf16(SystemErrorText(why)) + u")";
        return false;
    }
    error = FileErrorMessage(why, DecodeNativeName(folder));
    return false;
}

std::u16string LockWaitMessage(const std::string& indexFolder, std::chrono::milliseconds limit)
{
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, limit.count() % 1000 ? "%.1f" : "%.0f", double(limit.count()) / 1000);
    return u"ほかの索引の更新が " + Utf8ToUtf16(seconds) + u" 秒待っても終わりません (" +
           DecodeNativeName(indexFolder + "/lock") +
           u" を持つプロセスが止まっているかもしれません)。索引は更新していません。";
}

// Takes the update lock. False when this update must not go on; outcome says why.
bool TakeLock(CUpdateLock& lock, const std::string& indexFolder, const std::atomic<bool>& cancel,
              const CIndexLockWait& wait, CIndexUpdateOutcome& outcome)
{
    switch (lock.Take(cancel, wait)) {
    case CUpdateLock::Taken::yes:
        break;
    case CUpdateLock::Taken::cancelled:
        outcome.m_bCancelled = true;
        return false;
    case CUpdateLock::Taken::timedOut:
        outcome.m_strError = LockWaitMessage(indexFolder, wait.m_limit);
        return false;
    case CUpdateLock::Taken::failed:
        outcome.m_strError = FileErrorMessage(lock.Error(), DecodeNativeName(indexFolder + "/lock"));
        return false;
    }
    return true;
}

// The progress's totals: every entry of every catalog, and the catalogs.
void SetTotals(const std::vector<CLibraryCatalog>& catalogs, CProgressCounters& progress)
{
    int64_t total = 0;
    for (const CLibraryCatalog& c : catalogs)
        total += c.m_folderCount + c.m_fileCount + 1;
    SetCounter(progress.m_storedFiles, total);
    SetCounter(progress.m_storedFolders, int64_t(catalogs.size()));
}

// The manifest as the last update left it, and the part files it does not name removed.
void ReadOldManifest(const std::string& indexFolder, CManifest& old)
{
    int manifestError = 0;
    // One whose summary does not add up is damaged all the same: its parts are built anew.
    // One of the layout before the summary keeps its parts; the summary is added.
    if (ReadManifest(indexFolder, old, &manifestError) && !old.m_bEarlierLayout && !old.SummaryIsSound())
        old = CManifest();
    // What the manifest does not name is left over; unless it could not be read at all (a
    // FIFO, a link to a device, a read error), then what it names is not known. A manifest
    // that is not a regular file is said when it is replaced (ClearManifestPlace).
    if (manifestError == 0 || manifestError == ENOENT)
        RemoveUnlisted(indexFolder, old);
}

// Fresh parts stay (kept, their entries in built); returns the catalogs whose parts are
// built anew. A part file that is not a regular file is noted in outcome.
std::vector<size_t> KeepFreshParts(const std::string& indexFolder, const std::vector<CLibraryCatalog>& catalogs,
                                   const CManifest& old, bool rebuildAll, CProgressCounters& progress,
                                   std::vector<CBuilt>& built, std::vector<bool>& kept, CIndexUpdateOutcome& outcome)
{
    std::vector<size_t> todo;
    for (size_t i = 0; i < catalogs.size(); ++i) {
        CIndexPart part;
        const CManifestEntry* earlier = old.Find(catalogs[i].m_id);
        if (!rebuildAll && OpenFreshPart(indexFolder, earlier, catalogs[i], part)) {
            kept[i] = true;
            built[i].m_entry = *earlier;
            // A part found sound after its file's identity moved (a copied library) is
            // recorded as it is now, so searches need not check it in full again.
            IdentityOfDescriptor(part.Descriptor(), built[i].m_entry.m_part);
            // Its keys for the new manifest's summary, from the part itself.
            built[i].m_entry.m_keys = part.Keys();
            BumpCounter(progress.m_loadedFiles, int64_t(part.EntryCount()));
            BumpCounter(progress.m_scannedFolders);
            continue;
        }
        if (earlier) {
            const std::string path = PartPath(indexFolder, earlier->m_strPartName);
            if (IsThereButNotRegular(path))
                outcome.m_notes.push_back(NotRegularNote(path, u"使わずに作り直しました。"));
        }
        todo.push_back(i);
    }
    return todo;
}

// Gathers what the builds came to: the parts written (so that a failure removes them all),
// the first error of a part when error is null. Returns whether the update was cancelled.
bool GatherBuilt(const std::vector<CBuilt>& built, const std::atomic<bool>& cancel, std::vector<std::string>& written,
                 std::exception_ptr& error)
{
    bool cancelled = cancel.load(std::memory_order_relaxed);
    for (const CBuilt& b : built) {
        if (b.m_bDone)
            written.push_back(b.m_entry.m_strPartName);
        cancelled = cancelled || b.m_bCancelled;
        if (b.m_error && !error)
            error = b.m_error;
    }
    return cancelled;
}

// The new manifest's entries (kept and rebuilt parts, in the catalogs' order) and the counts
// and problems outcome reports.
void TallyBuilt(std::vector<CBuilt>& built, const std::vector<bool>& kept, const CManifest& old, CManifest& next,
                CIndexUpdateOutcome& outcome)
{
    for (size_t i = 0; i < built.size(); ++i) {
        CBuilt& b = built[i];
        if (kept[i] || b.m_bDone)
            next.m_entries.push_back(std::move(b.m_entry));
        outcome.m_kept += kept[i] ? 1 : 0;
        outcome.m_rebuilt += b.m_bDone ? 1 : 0;
        if (b.m_problem)
            outcome.m_problems.push_back(std::move(*b.m_problem));
    }
    for (const CManifestEntry& e : old.m_entries) {
        if (!next.Find(e.m_catalogId))
            ++outcome.m_dropped;
    }
}

}  // namespace

std::string IndexFolder(const std::string& libraryFolder) { return libraryFolder + "/index"; }

CIndexUpdateOutcome UpdateLibraryIndex(const std::string& libraryFolder, const std::vector<CLibraryCatalog>& catalogs,
                                       bool rebuildAll, const std::atomic<bool>& cancel, CProgressCounters& progress,
                                       const CIndexLockWait& wait)
{
    CIndexUpdateOutcome outcome;
    const std::string indexFolder = IndexFolder(libraryFolder);
    if (!MakeFolder(indexFolder, outcome.m_strError))
        return outcome;
    CUpdateLock lock(indexFolder);
    if (!TakeLock(lock, indexFolder, cancel, wait, outcome))
        return outcome;
    std::vector<std::string> written;
    try {
        SetTotals(catalogs, progress);
        CManifest old, next;
        ReadOldManifest(indexFolder, old);
        // A manifest that must not be written is refused before any part is built; it is
        // looked at again just before the write.
        std::u16string refused;
        if (!ClearManifestPlace(indexFolder, outcome, refused)) {
            outcome.m_strError = std::move(refused);
            return outcome;
        }
        std::vector<CBuilt> built(catalogs.size());
        std::vector<bool> kept(catalogs.size(), false);
        const std::vector<size_t> todo =
            KeepFreshParts(indexFolder, catalogs, old, rebuildAll, progress, built, kept, outcome);
        std::exception_ptr error = BuildParts(indexFolder, catalogs, todo, cancel, progress, built);
        const bool cancelled = GatherBuilt(built, cancel, written, error);
        if (error)
            std::rethrow_exception(error);
        if (cancelled) {
            RemoveParts(indexFolder, written);
            outcome = {};
            outcome.m_bCancelled = true;
            return outcome;
        }
        TallyBuilt(built, kept, old, next, outcome);
        if (!ClearManifestPlace(indexFolder, outcome, refused)) {
            RemoveParts(indexFolder, written);
            outcome = {};
            outcome.m_strError = std::move(refused);
            return outcome;
        }
        WriteManifest(indexFolder, next);
        RemoveUnlisted(indexFolder, next);
    } catch (const CFileException& e) {
        RemoveParts(indexFolder, written);
        outcome = {};
        outcome.m_strError = ExportWriteFailedMessage(e);
    } catch (const std::bad_alloc&) {
        RemoveParts(indexFolder, written);
        outcome = {};
        outcome.m_strError = u"メモリが足りません。索引は更新していません。";
    } catch (const std::system_error& e) {
        RemoveParts(indexFolder, written);
        outcome = {};
        outcome.m_strError = u"索引を更新できませんでした: " + Utf8ToUtf16(SystemErrorText(e.code().value())) +
                             u"。索引は更新していません。";
    }
    return outcome;
}

bool IsLibraryIndexFresh(const std::string& libraryFolder, const std::vector<CLibraryCatalog>& catalogs)
{
    const std::string indexFolder = IndexFolder(libraryFolder);
    CManifest manifest;
    if (!ReadManifest(indexFolder, manifest) || !manifest.SummaryIsSound())
        return catalogs.empty();
    for (const CLibraryCatalog& catalog : catalogs) {
        CIndexPart part;
        if (!OpenFreshPart(indexFolder, manifest.Find(catalog.m_id), catalog, part))
            return false;
    }
    return true;
}
