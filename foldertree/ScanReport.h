#pragma once
// What a scan met besides the entries themselves: the report a caller of ScanFolder reads.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

    int64_t m_folders = 0;                 // folders below the scanned one: the header's folder total
    int64_t m_files = 0;                   // files below it: the header's file total
    int64_t m_unreadableFolders = 0;       // folders that could not be opened or listed
    int64_t m_changedNames = 0;            // names whose line breaks had to be replaced
    int m_nRootError = 0;                  // errno when the scanned folder itself could not be read
    std::vector<CScanProblem> m_problems;  // in scan order
};
