#include "LibraryIndex.h"

#include "ArchiveException.h"
#include "AtomicFile.h"
#include "CatalogLibrary.h"
#include "CatalogNames.h"
#include "FreshPart.h"
#include "IndexManifest.h"
#include "IndexPart.h"
#include "NameCodec.h"
#include "ViewerStrings.h"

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
#include <optional>
#include <set>
#include <thread>

namespace {

// Holds the index folder's lock file for one update at a time; searches do not take it.
class CUpdateLock {
public:
    explicit CUpdateLock(const std::string& indexFolder)
        : m_fd(::open((indexFolder + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666))
    {
    }
    ~CUpdateLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);  // also lets the lock go
    }
    CUpdateLock(const CUpdateLock&) = delete;
    CUpdateLock& operator=(const CUpdateLock&) = delete;

    // Waits for another update to end; false when cancelled meanwhile or the file is unusable.
    bool Take(const std::atomic<bool>& cancel)
    {
        while (m_fd >= 0) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
                return true;
            if (errno != EWOULDBLOCK && errno != EINTR)
                return false;
            if (cancel.load(std::memory_order_relaxed))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    int Error() const { return m_fd < 0 ? errno : 0; }

private:
    int m_fd;
};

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

void RemoveParts(const std::string& indexFolder, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        ::unlink((indexFolder + "/" + name).c_str());
}

// Every part file the manifest does not name: left over from earlier updates.
void RemoveUnlisted(const std::string& indexFolder, const CManifest& manifest)
{
    std::set<std::string> listed;
    for (const CManifestEntry& e : manifest.m_entries)
        listed.insert(e.m_strPartName);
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
        built.m_problem = CLibraryProblem{catalog.m_id, FileErrorMessage(errno ? errno : ENOENT,
                                                                         DecodeNativeName(catalog.m_strPath))};
        return;
    }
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

// Builds the parts of catalogs[i] for each i in todo on a few threads (reading a catalog and
// noting its names' trigrams is work for one core each). Each thread counts into its own
// counters; this thread sums them into progress until all have ended.
void BuildParts(const std::string& indexFolder, const std::vector<CLibraryCatalog>& catalogs,
                const std::vector<size_t>& todo, const std::atomic<bool>& cancel, CProgressCounters& progress,
                std::vector<CBuilt>& built)
{
    const size_t threads = std::min<size_t>(todo.size(), std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 4));
    std::vector<CProgressCounters> counters(threads);
    std::atomic<size_t> next{0};
    std::mutex endMutex;
    std::condition_variable endSignal;
    size_t ended = 0;  // under endMutex
    std::vector<std::thread> workers;
    const int64_t before = ReadCounter(progress.m_loadedFiles);
    const int64_t doneBefore = ReadCounter(progress.m_scannedFolders);
    for (size_t t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            CBuilder builder;
            for (size_t k; (k = next.fetch_add(1)) < todo.size();) {
                CBuilt& slot = built[todo[k]];
                try {
                    BuildPart(indexFolder, catalogs[todo[k]], cancel, counters[t], builder, slot);
                } catch (...) {
                    slot.m_error = std::current_exception();
                }
                BumpCounter(counters[t].m_scannedFolders);
            }
            {
                const std::lock_guard<std::mutex> lock(endMutex);
                ++ended;
            }
            endSignal.notify_one();
        });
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
    // Woken by the last worker's end, so a small update does not wait out a polling step.
    {
        std::unique_lock<std::mutex> lock(endMutex);
        while (!endSignal.wait_for(lock, std::chrono::milliseconds(20), [&] { return ended == threads; }))
            sum();
    }
    for (std::thread& w : workers)
        w.join();
    sum();
}

bool MakeFolder(const std::string& folder, std::u16string& error)
{
    if (::mkdir(folder.c_str(), 0777) == 0 || errno == EEXIST)
        return true;
    error = FileErrorMessage(errno, DecodeNativeName(folder));
    return false;
}

}  // namespace

std::string IndexFolder(const std::string& libraryFolder) { return libraryFolder + "/index"; }

CIndexUpdateOutcome UpdateLibraryIndex(const std::string& libraryFolder, const std::vector<CLibraryCatalog>& catalogs,
                                       bool rebuildAll, const std::atomic<bool>& cancel, CProgressCounters& progress)
{
    CIndexUpdateOutcome outcome;
    const std::string indexFolder = IndexFolder(libraryFolder);
    if (!MakeFolder(indexFolder, outcome.m_strError))
        return outcome;
    CUpdateLock lock(indexFolder);
    if (!lock.Take(cancel)) {
        if (cancel.load(std::memory_order_relaxed))
            outcome.m_bCancelled = true;
        else
            outcome.m_strError = FileErrorMessage(lock.Error() ? lock.Error() : EIO,
                                                  DecodeNativeName(indexFolder + "/lock"));
        return outcome;
    }
    int64_t total = 0;
    for (const CLibraryCatalog& c : catalogs)
        total += c.m_folderCount + c.m_fileCount + 1;
    SetCounter(progress.m_storedFiles, total);
    SetCounter(progress.m_storedFolders, int64_t(catalogs.size()));

    CManifest old, next;
    ReadManifest(indexFolder, old);
    // Fresh parts stay; the others are built anew.
    std::vector<CBuilt> built(catalogs.size());
    std::vector<size_t> todo;
    std::vector<bool> kept(catalogs.size(), false);
    for (size_t i = 0; i < catalogs.size(); ++i) {
        CIndexPart part;
        const CManifestEntry* earlier = old.Find(catalogs[i].m_id);
        if (!rebuildAll && OpenFreshPart(indexFolder, earlier, catalogs[i], part)) {
            kept[i] = true;
            built[i].m_entry = *earlier;
            // A part found sound after its file's identity moved (a copied library) is
            // recorded as it is now, so searches need not check it in full again.
            IdentityOfDescriptor(part.Descriptor(), built[i].m_entry.m_part);
            BumpCounter(progress.m_loadedFiles, int64_t(part.EntryCount()));
            BumpCounter(progress.m_scannedFolders);
        } else {
            todo.push_back(i);
        }
    }
    BuildParts(indexFolder, catalogs, todo, cancel, progress, built);
    std::vector<std::string> written;
    bool cancelled = cancel.load(std::memory_order_relaxed);
    std::exception_ptr error;
    for (size_t i = 0; i < catalogs.size(); ++i) {
        CBuilt& b = built[i];
        if (b.m_bDone)
            written.push_back(b.m_entry.m_strPartName);
        cancelled = cancelled || b.m_bCancelled;
        if (b.m_error && !error)
            error = b.m_error;
    }
    try {
        if (error)
            std::rethrow_exception(error);
        if (cancelled) {
            RemoveParts(indexFolder, written);
            outcome = {};
            outcome.m_bCancelled = true;
            return outcome;
        }
        for (size_t i = 0; i < catalogs.size(); ++i) {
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
        WriteManifest(indexFolder, next);
    } catch (const CFileException& e) {
        RemoveParts(indexFolder, written);
        outcome = {};
        outcome.m_strError = FileErrorMessage(e);
        return outcome;
    }
    RemoveUnlisted(indexFolder, next);
    return outcome;
}

bool IsLibraryIndexFresh(const std::string& libraryFolder, const std::vector<CLibraryCatalog>& catalogs)
{
    const std::string indexFolder = IndexFolder(libraryFolder);
    CManifest manifest;
    ReadManifest(indexFolder, manifest);
    for (const CLibraryCatalog& catalog : catalogs) {
        CIndexPart part;
        if (!OpenFreshPart(indexFolder, manifest.Find(catalog.m_id), catalog, part))
            return false;
    }
    return true;
}
