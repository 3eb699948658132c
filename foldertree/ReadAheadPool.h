#pragma once
// Worker threads that read folders ahead of a scan: each request opens one folder below an
// open parent and lists it with the status of every entry. The scanning thread takes the
// results in its own order and builds the tree alone, so what it builds does not depend on
// which worker read what, or when.
//
// A folder takes a few microseconds to read, less than putting a thread to sleep and waking
// it again costs (more so on virtual machines), so a thread that has to wait for a listing
// or for work first spins for a moment.
//
// A worker that has read a folder also asks for its first child folders at once (while
// there is room ahead), so the workers go on below it on their own instead of waiting
// until the scanning thread gets there and asks; the scanning thread adopts those
// listings when it enters the folder.

#include "FolderEntries.h"

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A parent folder's descriptor, shared by the requests below it; closed with the last
// one when owned.
class CSharedFolderFd {
public:
    CSharedFolderFd(int fd, bool owned) : m_fd(fd), m_bOwned(owned) {}
    ~CSharedFolderFd();
    CSharedFolderFd(const CSharedFolderFd&) = delete;
    CSharedFolderFd& operator=(const CSharedFolderFd&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
    bool m_bOwned;
};

// One folder to read, and what reading it gave. The requester owns it; a worker fills it
// between Request and the end of Wait.
struct CFolderListing {
    struct CEntry {
        size_t m_nameOffset;  // into m_names, NUL terminated
        struct statx m_sx;
    };
    CFolderListing(std::shared_ptr<CSharedFolderFd> parent, std::string name)
        : m_parent(std::move(parent)), m_strName(std::move(name))
    {
    }
    ~CFolderListing();
    CFolderListing(const CFolderListing&) = delete;
    CFolderListing& operator=(const CFolderListing&) = delete;

    std::shared_ptr<CSharedFolderFd> m_parent;  // dropped once the folder is open
    std::string m_strName;                      // bytes, in the parent
    int m_fd = -1;                              // the folder, open; the taker may keep it
    int m_nOpenError = 0;                       // when it could not be opened
    bool m_bComplete = false;                   // the listing reached its end
    int m_nListError = 0;                       // why it broke off
    bool m_bOutOfMemory = false;
    std::vector<char> m_names;
    std::vector<CEntry> m_entries;
    // The listings of this folder's first child folders, in list order, asked for by the
    // worker that read it; set before m_bDone. The taker adopts them (or withdraws them).
    std::vector<std::unique_ptr<CFolderListing>> m_children;
    bool m_bTaken = false;  // a thread reads it or has read it; under the pool's lock
    // Set under the pool's lock; read without it by a waiter that spins before it sleeps.
    std::atomic<bool> m_bDone{false};
};

class CReadAheadPool {
public:
    // Starts that many worker threads, which skip leaveOut and stop early once cancel
    // (optional) is true. limit: listings asked for and not yet taken, at most (each holds
    // a descriptor and its entries); childrenAhead: child listings a worker asks for below
    // one folder it read, at most.
    CReadAheadPool(int workers, const CLeftOutEntry& leaveOut, const std::atomic<bool>* cancel, size_t limit,
                   size_t childrenAhead);
    ~CReadAheadPool();  // waits for the workers; pending requests stay unread
    CReadAheadPool(const CReadAheadPool&) = delete;
    CReadAheadPool& operator=(const CReadAheadPool&) = delete;

    // How many more listings may be asked for now.
    size_t Room();
    // Queues listings, to be read first to last, before anything queued earlier.
    void Request(CFolderListing* const* listings, size_t count);
    // Until the listing has been read; reads it on the calling thread when no worker has
    // taken it yet, so the caller reads instead of waiting. The listing is the caller's
    // from then on and no longer counts against the limit.
    void Wait(CFolderListing& listing);
    // For a listing that will not be taken: until no worker reads it, and it no longer
    // counts against the limit (nor do the child listings it holds).
    void Withdraw(CFolderListing& listing);

private:
    void WorkerLoop();
    void StopAll();
    // Takes a listing nobody has taken out of the queue; under the lock.
    void Unqueue(const CFolderListing& listing);
    void Read(CFolderListing& listing, std::vector<char>& buffer);
    // The listings of the first child folders of a listing just read, not yet queued.
    std::vector<std::unique_ptr<CFolderListing>> ChildrenOf(const CFolderListing& listing);

    CLeftOutEntry m_leaveOut;
    const size_t m_nLimit;
    const size_t m_nChildrenAhead;
    size_t m_nOutstanding = 0;  // listings asked for and not yet taken; under the lock
    const std::atomic<bool>* m_pCancel;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_done;
    std::vector<CFolderListing*> m_pending;  // the next to read at the back
    std::atomic<size_t> m_nPending{0};       // its size, for workers that spin before they sleep
    std::atomic<bool> m_bStopping{false};    // m_bStop, likewise
    std::vector<char> m_buffer;              // the waiting thread's, when it reads itself
    bool m_bStop = false;
    std::vector<std::thread> m_threads;
};
