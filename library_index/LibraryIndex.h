#pragma once
// The name index of the library: a cache beside library.sqlite (the folder "index"), one
// part file per catalog and a manifest naming them. Deleting it loses nothing.
//
// A part holds, for every trigram (three bytes of the names' UTF-8), the list of blocks of the
// catalog's entries holding it, and where those entries' records lie in the catalog file
// (IndexPart.h). The manifest records for each part the catalog file's identity (size,
// modification time, inode) and the part file's own identity and checksum; a part is used
// only while both still match, and a part whose file changed is checked in full before it
// is trusted again. Anything else is stale or damaged: the catalog is then read from its
// file, and the next Update rebuilds it.
//
// Update writes every new part aside and replaces the manifest atomically (CAtomicFile), so a
// cancelled or killed update leaves the earlier index as usable as it was. One update at a
// time (a lock file, waited for only so long); searches take no lock. An update, once it holds
// the lock, first removes the part files the manifest does not name: those of updates killed
// before they ended. Nothing in the index folder that is not a regular file is opened (a
// FIFO would block): such a part is rebuilt, such a manifest read as no index.

#include "LibraryProblem.h"
#include "ProgressCounters.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct CLibraryCatalog;

struct CIndexUpdateOutcome {
    int m_rebuilt = 0;                        // parts written anew
    int m_kept = 0;                           // parts still fresh
    int m_dropped = 0;                        // parts of catalogs no longer in the list
    std::vector<CLibraryProblem> m_problems;  // catalogs that could not be read (left unindexed)
    bool m_bCancelled = false;                // nothing was changed
    std::u16string m_strError;                // the index could not be written at all
    // Files in the index folder that were not regular files and were passed over (and
    // replaced, where that was safe), each said in a sentence.
    std::vector<std::u16string> m_notes;
};

// How long an update waits for another one (which may be stopped, never to end) to let the
// lock go, and a flag it sets while it waits, for a front end to say so.
inline constexpr std::chrono::milliseconds DEFAULT_INDEX_LOCK_WAIT{30000};
struct CIndexLockWait {
    std::chrono::milliseconds m_limit = DEFAULT_INDEX_LOCK_WAIT;
    std::atomic<bool>* m_pWaiting = nullptr;  // set by the updating thread while it waits
};

// The index folder of a library folder.
std::string IndexFolder(const std::string& libraryFolder);

// Brings the index in line with catalogs: a part for each catalog whose part is missing,
// stale or damaged (every part when rebuildAll), none for catalogs not listed. progress:
// m_storedFolders/m_storedFiles are the catalogs' header totals to read, m_loadedFiles the
// entries read so far, m_scannedFolders the catalogs done; only the calling thread writes
// them. Runs on the calling thread (a viewer puts it into a CBackgroundJob), which reads the
// catalogs on threads of its own, one catalog each, as many as the process may use processors
// (beyond four only while the catalogs being read are not too large together), and waits for
// them; when the system gives fewer threads, the ones it gives (or the calling thread alone)
// do the work. The manifest it writes sums up every part's keys (IndexManifest.h). Another
// update still holding the lock after wait.m_limit, a lack of memory, a part or the manifest
// that cannot be written: m_strError, and the earlier index stays as it was.
CIndexUpdateOutcome UpdateLibraryIndex(const std::string& libraryFolder, const std::vector<CLibraryCatalog>& catalogs,
                                       bool rebuildAll, const std::atomic<bool>& cancel, CProgressCounters& progress,
                                       const CIndexLockWait& wait = {});

// Whether every listed catalog has a fresh part (for "the index needs updating" notes).
bool IsLibraryIndexFresh(const std::string& libraryFolder, const std::vector<CLibraryCatalog>& catalogs);
