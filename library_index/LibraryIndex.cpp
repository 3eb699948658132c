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

#include <cerrno>
#include <chrono>
#include <cstdio>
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
    static unsigned counter = 0;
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

// Reads one catalog and writes its part; the entry for the manifest, or a problem.
bool BuildPart(const std::string& indexFolder, const CLibraryCatalog& catalog, const std::atomic<bool>& cancel,
               CProgressCounters& progress, CManifestEntry& entry, CIndexUpdateOutcome& outcome, bool& cancelled)
{
    CFileIdentity before, after;
    if (!IdentityOfPath(catalog.m_strPath, before)) {
        outcome.m_problems.push_back({catalog.m_id, FileErrorMessage(errno ? errno : ENOENT,
                                                                     DecodeNativeName(catalog.m_strPath))});
        return false;
    }
    CCatalogNames names;
    const CStreamOutcome read = names.Read(catalog.m_strPath, cancel, &progress);
    if (read.m_status == LoadStatus::cancelled) {
        cancelled = true;
        return false;
    }
    if (read.m_status != LoadStatus::loaded) {
        outcome.m_problems.push_back({catalog.m_id, read.m_strMessage});
        return false;
    }
    if (!IdentityOfPath(catalog.m_strPath, after) || after != before) {
        outcome.m_problems.push_back({catalog.m_id, ChangedWhileRead(catalog.m_strPath)});
        return false;
    }
    entry.m_catalogId = catalog.m_id;
    entry.m_strCatalogPath = catalog.m_strPath;
    entry.m_catalog = before;
    entry.m_strPartName = NewPartName(catalog.m_id);
    const std::string path = indexFolder + "/" + entry.m_strPartName;
    CAtomicFile file(path);
    entry.m_signature = WriteIndexPart(file.Descriptor(), path, catalog.m_id, names);
    file.Commit();
    if (!IdentityOfPath(path, entry.m_part))
        throw CFileException(CFileException::write, errno, path);
    return true;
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
    std::vector<std::string> written;
    try {
        for (const CLibraryCatalog& catalog : catalogs) {
            bool cancelled = cancel.load(std::memory_order_relaxed);
            const CManifestEntry* earlier = old.Find(catalog.m_id);
            CIndexPart part;
            CManifestEntry entry;
            if (!cancelled && !rebuildAll && OpenFreshPart(indexFolder, earlier, catalog, part)) {
                next.m_entries.push_back(*earlier);
                // A part found sound after its file's identity moved (a copied library) is
                // recorded as it is now, so searches need not check it in full again.
                IdentityOfDescriptor(part.Descriptor(), next.m_entries.back().m_part);
                ++outcome.m_kept;
                BumpCounter(progress.m_loadedFiles, int64_t(part.EntryCount()));
            } else if (!cancelled && BuildPart(indexFolder, catalog, cancel, progress, entry, outcome, cancelled)) {
                written.push_back(entry.m_strPartName);
                next.m_entries.push_back(std::move(entry));
                ++outcome.m_rebuilt;
            }
            if (cancelled) {
                RemoveParts(indexFolder, written);
                outcome = {};
                outcome.m_bCancelled = true;
                return outcome;
            }
            BumpCounter(progress.m_scannedFolders);
        }
        for (const CManifestEntry& e : old.m_entries) {
            if (!next.Find(e.m_catalogId))
                ++outcome.m_dropped;
        }
        WriteManifest(indexFolder, next);
    } catch (const CFileException& e) {
        RemoveParts(indexFolder, written);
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
