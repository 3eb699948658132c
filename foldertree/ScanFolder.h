#pragma once
// Fills a folder record with everything below a folder on disk.

#include "ProgressCounters.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class CFolderInfo;

// One place where the catalog differs from the disk.
struct CScanProblem {
    enum class Kind { unreadableFolder, changedName };
    Kind m_kind;
    std::string m_strPath;  // bytes, the scanned folder's path followed by the entry's
    int m_nErrno = 0;       // why a folder could not be read
};

// What a scan met besides the entries themselves. Scan errors below the top folder are
// data: the entry stays (as an empty folder) and the scan goes on. What the process itself
// lacks (memory, descriptors, threads) is no folder's error: it fails the scan.
struct CScanReport {
    // Only the first problems keep their paths, so a tree full of them cannot fill memory;
    // the counts stay exact.
    static constexpr size_t MAX_LISTED_PROBLEMS = 10000;

    int64_t m_folders = 0;            // folders below the scanned one: the header's folder total
    int64_t m_files = 0;              // files below it: the header's file total
    int64_t m_unreadableFolders = 0;  // folders that could not be opened or listed
    int64_t m_changedNames = 0;       // names whose line breaks had to be replaced
    int m_nRootError = 0;             // errno when the scanned folder itself could not be read
    std::vector<CScanProblem> m_problems;  // in scan order
};

// Told about each folder as a scan goes, in the order a structure file lists them, on the
// scanning thread: once when its own entries are in the tree (from then on its names, its
// files and its number of subfolders stay as they are), and again when everything below
// it is done (from then on nothing of it or below it changes).
class IScanListener {
public:
    virtual void FolderListed(const CFolderInfo& folder) = 0;
    virtual void FolderDone(const CFolderInfo& folder) = 0;

protected:
    ~IScanListener() = default;
};

// How a scan is steered from outside.
struct CScanOptions {
    const std::atomic<bool>* m_pCancel = nullptr;  // checked before every folder
    // Where the scan counts folders and files as it finds them; not owned. None: not shown.
    CProgressCounters* m_pProgress = nullptr;
    // An entry to leave out, by device and inode: the save job's own temporary file.
    bool m_bSkip = false;
    uint64_t m_skipDevice = 0;
    uint64_t m_skipInode = 0;
    // Threads reading folders: 1 reads all on the calling thread; more add workers that
    // read ahead of it. The result is the same either way.
    int m_nThreads = 1;
    IScanListener* m_pListener = nullptr;  // not owned
};

// Threads for a scan unless told otherwise: one per processor that no other program keeps
// busy at the moment of asking, at least 1, at most 8.
int DefaultScanThreads();

// Scans the folder at path (bytes, as the system takes them) into the blank record folder,
// depth-first in listing order, and returns the byte total of all files below it.
// Symbolic links are recorded as files and never followed. If the folder cannot be
// opened, returns 0, leaves the record as it was and sets the report's m_nRootError; if
// its listing breaks off, m_nRootError is set too. Throws CCancelledException when the
// cancel flag becomes true, std::bad_alloc when memory runs out (also when the system says
// so for a folder: ENOMEM), std::system_error when the process has no descriptor free to
// open a folder with (EMFILE, ENFILE: a limit of the process, not the folder's) or no
// thread for a parallel scan can be started. A failure on any thread fails the whole scan;
// the tree is then incomplete and only fit to be dropped.
int64_t ScanFolder(CFolderInfo& folder, const std::string& path, CScanReport* pReport = nullptr,
                   const CScanOptions* pOptions = nullptr);
