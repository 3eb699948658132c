#pragma once
// Checking a catalog against the folder it was saved from as that folder is now (qdx verify,
// Quorrin's ディスクと照合): the folder is scanned as a save scans it and compared with the
// catalog as the viewer's comparison does, the catalog as the old side. With hashes in the
// catalog the live files whose size and write time agree are hashed again, and one whose
// hash differs is DiffKind::content.
//
// Without a folder given, the disk is found by the catalog's volume facts: the mounted file
// system with the saved UUID, else the saved label, and the saved path inside it (a catalog
// with neither, as of a tmpfs, names its folder by the saved target alone). A folder of the
// live tree that cannot be read is a problem of the check, not a removal of everything below
// it: what lies below it is left out of the list.

#include "CatalogDiff.h"
#include "ContentHasher.h"
#include "ScanReport.h"
#include "VolumeFacts.h"

#include <atomic>
#include <optional>
#include <string>
#include <vector>

struct CVerifyOptions {
    std::string m_strFolder;                       // the live folder; empty: found by the volume facts
    bool m_bQuick = false;                         // names, sizes and write times only, no hashing
    int m_nScanThreads = 0;                        // 0: DefaultScanThreads(), as a save
    const CSystemPaths* m_pSystemPaths = nullptr;  // null: the system's own places
    const std::atomic<bool>* m_pStop = nullptr;    // once set, the check ends as cancelled
    CProgressCounters* m_pProgress = nullptr;      // scanned, hashed and read counts; not owned
};

enum class VerifyStatus {
    compared,       // m_diff.m_entries is the list
    notConnected,   // the catalog's disk is not mounted: m_strMessage says which disk
    noFolder,       // no folder given, and the catalog records none
    folderFailed,   // the live folder could not be read
    catalogFailed,  // the catalog could not be read: m_strMessage is its reader's report
    cancelled,
    failed,  // the process lacked memory, descriptors or threads
};

struct CVerifyResult {
    VerifyStatus m_status = VerifyStatus::failed;
    std::u16string m_strMessage;                   // for every status but compared and cancelled
    LoadStatus m_loadStatus = LoadStatus::loaded;  // catalogFailed: how its read ended
    std::string m_strFolder;                       // the live folder, as found or given
    bool m_bContents = false;                      // contents were compared by hash
    CDiffResult m_diff;                            // compared: the differences, the catalog as the old side
    CScanReport m_scan;                            // the live folders that could not be read, among others
    CHashReport m_hashes;                          // the live files that could not be hashed again
};

// The message of a disk that is not connected: ディスク「LABEL」(UUID …) が接続されていません,
// without the parts the catalog does not record.
std::u16string DiskNotConnectedText(std::string_view uuid, std::string_view label);

// The folder the catalog at path was saved from, on its disk as mounted now (found as the
// check finds it); nothing when the catalog records no disk, the disk is not mounted or the
// folder is not there.
std::optional<std::string> FindSavedFolder(const std::string& catalogPath, const CSystemPaths& paths = {});
// An entry's path in a catalog ("\Docs\a.txt"; empty or "\" for the top folder) as a path
// in the live folder, as bytes.
std::string LivePath(const std::string& folder, std::u16string_view entryPath);

// Runs the whole check on the calling thread. Throws nothing but std::bad_alloc from
// building its own messages; every failure is a status.
CVerifyResult VerifyCatalogOnDisk(const std::string& catalogPath, const CVerifyOptions& options);
