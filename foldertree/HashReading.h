#pragma once
// The system-call part of hashing (ContentHasher): finding a file below the hashed folder
// without following a symbolic link, where it lies on the disk, and reading one opened
// file into its XXH3-128 hash with large sequential reads that leave the page cache as
// they found it.

#include "CatalogExtras.h"

#include <sys/stat.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct XXH3_state_s;

// The folder that holds a path below the hashed folder (open as rootFd), and the path's
// last part: the path itself in rootFd while it is short enough for one call, else its
// folders opened one piece after another, so a tree nested beyond the system's limit of a
// path still has every file found.
class CParentFolder {
public:
    CParentFolder(int rootFd, const std::string& relative);
    ~CParentFolder();
    CParentFolder(const CParentFolder&) = delete;
    CParentFolder& operator=(const CParentFolder&) = delete;

    // The folder's descriptor, or -1 with Error() telling why it could not be opened.
    int Fd() const { return m_nFd; }
    int Error() const { return m_nError; }
    const char* Leaf() const { return m_strLeaf.c_str(); }

private:
    int m_nFd = -1;
    bool m_bOwned = false;
    int m_nError = 0;
    std::string m_strLeaf;
};

// Opens name in the folder dirFd read-only, without waiting (O_NONBLOCK, cleared after),
// without following a symbolic link anywhere on the way below dirFd and without leaving
// it; with O_NOATIME when noAtime (and again without it where that is not permitted). The
// descriptor, or -1 with error set.
int OpenBelow(int dirFd, const char* name, int flags, bool noAtime, int& error);

// Where the first extent of the regular file open as fd begins on its disk, in bytes; 0
// for a file without one (empty, or its data in the inode). False when the file system
// does not tell (FIEMAP).
bool FirstExtentPlace(int fd, uint64_t& place);

// Reads files into their hashes on one thread, with a buffer of its own.
class CHashReader {
public:
    // Reads of chunk bytes. cancel (optional) and stop are polled between reads: the
    // first ends the job as cancelled, the second as another thread's failure. Throws
    // std::bad_alloc when the buffer cannot be had.
    CHashReader(const std::atomic<bool>* cancel, const std::atomic<bool>& stop, size_t chunk = size_t{1} << 20);
    ~CHashReader();
    CHashReader(const CHashReader&) = delete;
    CHashReader& operator=(const CHashReader&) = delete;

    // The outcome of one file.
    enum class Outcome { hashed, readError, grown };
    // Reads the regular file open as fd to its end into hash; counts the bytes read into
    // readBytes (this reader's own counter). readError: error holds the reason. grown: it
    // held more bytes than expected (it changed). Throws CCancelledException when cancel or
    // stop becomes true, std::bad_alloc when the system has no memory for a read.
    Outcome Read(int fd, uint64_t expected, CContentHashes::Hash& hash, std::atomic<int64_t>& readBytes, int& error);

private:
    void CheckStop() const;
    // The next chunk at offset into the buffer: the part already in the page cache without
    // waiting, the rest read as usual and noted to be dropped again. Bytes, or -1 (errno).
    ssize_t ReadChunk(int fd, uint64_t offset);
    void NoteBroughtIn(uint64_t offset, uint64_t length);
    void DropBroughtIn(int fd);

    const std::atomic<bool>* m_pCancel;
    const std::atomic<bool>& m_stop;
    size_t m_nChunk;
    std::unique_ptr<std::byte[]> m_buffer;
    struct CFreeState {
        void operator()(XXH3_state_s* state) const;
    };
    std::unique_ptr<XXH3_state_s, CFreeState> m_pState;
    bool m_bProbe = true;                                  // the system reads without waiting (RWF_NOWAIT)
    std::vector<std::pair<uint64_t, uint64_t>> m_brought;  // ranges this file's reads brought into the cache
};
