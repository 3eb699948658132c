#pragma once
// Fills a folder record with everything below a folder on disk: the entry point of a scan.
// The parts live apart: Scanner (one part of a tree, depth-first on one thread),
// ParallelScan (the parts on several threads, put together in one-thread order),
// ScanTaskQueue (the parts handed to workers) and ScanLog (what a part met, for the thread
// that puts them together).

#include "ScanOptions.h"
#include "ScanReport.h"

#include <cstdint>
#include <string>

class CFolderInfo;

// Threads for a scan unless told otherwise: one per processor this process may use
// (UsableProcessors) that no other program keeps busy at the moment of asking, at least 1,
// at most MAX_SCAN_THREADS.
inline constexpr unsigned MAX_SCAN_THREADS = 64;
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
