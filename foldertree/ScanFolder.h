#pragma once
// Fills a folder record with everything below a folder on disk.

#include <atomic>
#include <cstdint>
#include <string>

class CFolderInfo;

// What a scan met besides the entries themselves. Scan errors are data: the entry stays
// (as an empty folder) and the scan goes on.
struct CScanReport {
    int64_t m_unreadableFolders = 0;  // folders that could not be opened or listed
    int64_t m_changedNames = 0;       // names whose line breaks had to be replaced
};

// How a scan is steered from outside.
struct CScanOptions {
    const std::atomic<bool>* m_pCancel = nullptr;  // checked before every folder
    // An entry to leave out, by device and inode: the save job's own temporary file.
    bool m_bSkip = false;
    uint64_t m_skipDevice = 0;
    uint64_t m_skipInode = 0;
};

// Scans the folder at path (bytes, as the system takes them) into the blank record folder,
// depth-first in listing order, and returns the byte total of all files below it.
// Symbolic links are recorded as files and never followed. If the folder cannot be
// opened, returns 0 and leaves the record as it was. Throws CCancelledException when the
// cancel flag becomes true, std::bad_alloc when memory runs out.
int64_t ScanFolder(CFolderInfo& folder, const std::string& path, CScanReport* pReport = nullptr,
                   const CScanOptions* pOptions = nullptr);
