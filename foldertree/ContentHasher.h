#pragma once
// Hashes what the regular files of a scanned tree contain (XXH3-128), for a catalog that
// records it: one state per file record in the catalog's order of file records, and a hash
// for each file that was read whole and did not change meanwhile.
//
// Reading is planned as a duplicate finder plans it: every file is looked up first; a file
// with several names (hard links) is read once and its hash given to every name; files on a
// rotational disk are read one at a time in the order they lie on the disk (the first
// extent's place where the file system tells it, else inode order), files elsewhere on
// several threads. Reads are large and sequential, and what a read brought into the page
// cache is dropped again after it, so hashing a disk does not push everything else out.
// Only a regular file is ever opened, and never through a symbolic link.

#include "CatalogExtras.h"
#include "ProgressCounters.h"

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CFolderInfo;

// One file whose content is not in the catalog.
struct CHashProblem {
    enum class Kind { unreadableFile, changedFile };
    Kind m_kind;
    std::string m_strPath;  // bytes: the hashed folder's path followed by the file's
    int m_nErrno = 0;       // why an unreadable file could not be opened or read
};

// What hashing met besides the hashes. Counts are of file records: a file with three names
// that could not be read counts three times, as the catalog shows it three times.
struct CHashReport {
    // Only the first problems keep their paths, so a tree full of them cannot fill memory;
    // the counts stay exact.
    static constexpr size_t MAX_LISTED_PROBLEMS = 10000;

    int64_t m_hashedFiles = 0;
    int64_t m_unreadableFiles = 0;         // regular files that could not be opened or read
    int64_t m_changedFiles = 0;            // size or write time not as the scan recorded them
    std::vector<CHashProblem> m_problems;  // in the catalog's order of file records
};

// What a test watches and does on the reading threads.
struct CHashHooks {
    // Called for each file opened to be read, with its path and descriptor, before its
    // first byte is read.
    std::function<void(const std::string& path, int fd)> m_opened;
};

// How hashing is steered from outside.
struct CHashOptions {
    const std::atomic<bool>* m_pCancel = nullptr;  // polled between reads
    // Where the files and bytes to hash and hashed are counted; not owned. None: not shown.
    CProgressCounters* m_pProgress = nullptr;
    int m_nThreads = 0;  // threads reading files that are not on a rotational disk; 0: DefaultHashThreads()
    // Whether the file system on device dev (a file's st_dev) lies on a rotational disk;
    // empty: IsRotationalDevice.
    std::function<bool(dev_t dev)> m_isRotational;
    // On a rotational disk, order the files by where their first extent lies (FIEMAP) when
    // the file system says; false: inode order alone.
    bool m_bFirstExtents = true;
    const CHashHooks* m_pHooks = nullptr;  // not owned
};

// Threads for hashing unless told otherwise: the processors this process may run on, at
// least 1, at most 16.
int DefaultHashThreads();

// Whether the block device that holds the file system on dev is rotational, as the system
// says (/sys/dev/block/MAJOR:MINOR/queue/rotational, a partition's from its disk). False
// for a file system without a block device (tmpfs, a network file system) or when the
// system does not say.
bool IsRotationalDevice(dev_t dev);

// Hashes the regular files of the tree root, scanned from the folder at path (bytes, as
// the system takes them), and returns a state per file record in the catalog's order (see
// CContentHashes). A file that is not regular (the scan's symbolic links, devices, FIFOs,
// sockets) is `none` and never opened; one that cannot be opened or read is `unreadable`;
// one whose size or write time differs from the tree's before or after it is read is
// `changed`. Throws CCancelledException when the cancel flag becomes true, std::bad_alloc
// when memory runs out (also when the system says so for a file), std::system_error when
// the process has no descriptor free (EMFILE, ENFILE) or no thread can be started: a
// failure on any thread fails the whole job, and nothing is handed over.
CContentHashes HashContents(const CFolderInfo& root, const std::string& path, CHashReport* pReport = nullptr,
                            const CHashOptions* pOptions = nullptr);
