#pragma once
// How a scan is steered from outside: what the caller of ScanFolder hands it.

#include "ProgressCounters.h"

#include <atomic>
#include <cstdint>

class CFolderInfo;

// Told about each folder as a scan goes, in the order a catalog lists them, on the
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
    // Threads reading folders: 1 reads all on one thread, started for the scan so that its
    // table of descriptors is its own (the calling thread when none can be started); more
    // read parts of the tree on workers while the calling thread puts them together. The
    // result is the same either way.
    int m_nThreads = 1;
    IScanListener* m_pListener = nullptr;  // not owned
};
