/*
 * Reads folders on worker threads ahead of a consumer, through a mutex-guarded stack of requests.
 * Request pushes listings, WorkerLoop picks one, Read fills it outside the lock, and m_bDone
 * publishes the result. The consumer ends each request with exactly one Wait or Withdraw, which
 * gives back its place in m_nOutstanding. m_bTaken, changed under the lock, decides which thread
 * reads a listing. The queue holds plain pointers, so a listing has to outlive its request.
 */
#include "ReadAheadPool.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <new>

CSharedFolderFd::~CSharedFolderFd()
{
    if (m_bOwned && m_fd >= 0)
        ::close(m_fd);
}

// A taker that keeps the descriptor has to set m_fd to -1 first, or it is closed here.
CFolderListing::~CFolderListing()
{
    if (m_fd >= 0)
        CloseFolder(m_fd);
}

namespace {
// Polls ready() for up to about SPIN_TIME; true as soon as it holds.
constexpr auto SPIN_TIME = std::chrono::microseconds(50);
template <typename Ready> bool SpinUntil(Ready ready)
{
    const auto until = std::chrono::steady_clock::now() + SPIN_TIME;
    for (;;) {
        // The clock is read once per 64 polls, so a flag that flips quickly is noticed without
        // paying for it each time.
        for (int i = 0; i < 64; ++i) {
            if (ready())
                return true;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        if (std::chrono::steady_clock::now() >= until)
            return ready();
    }
}
}  // namespace

CReadAheadPool::CReadAheadPool(int workers, const CLeftOutEntry& leaveOut, const std::atomic<bool>* cancel,
                               size_t limit, size_t childrenAhead)
    : m_leaveOut(leaveOut), m_nLimit(limit), m_nChildrenAhead(childrenAhead), m_pCancel(cancel)
{
    // The destructor does not run when a constructor throws, and destroying a joinable thread ends
    // the process, so the threads already started are joined here.
    try {
        for (int i = 0; i < workers; ++i)
            m_threads.emplace_back([this] { WorkerLoop(); });
    } catch (...) {
        StopAll();
        throw;
    }
}

CReadAheadPool::~CReadAheadPool() { StopAll(); }

void CReadAheadPool::StopAll()
{
    {
        // Changing m_bStop under the lock keeps a worker from missing the notification between
        // testing its condition and falling asleep.
        std::lock_guard lock(m_mutex);
        m_bStop = true;
        m_bStopping.store(true, std::memory_order_relaxed);
    }
    m_work.notify_all();
    for (std::thread& thread : m_threads)
        if (thread.joinable())
            thread.join();
    m_threads.clear();
}

size_t CReadAheadPool::Room()
{
    std::lock_guard lock(m_mutex);
    // Request does not enforce the limit, so the count can exceed it: limit 8 with 10 outstanding
    // gives 0 instead of a wrapped huge number.
    return m_nLimit > m_nOutstanding ? m_nLimit - m_nOutstanding : 0;
}

void CReadAheadPool::Request(CFolderListing* const* listings, size_t count)
{
    {
        std::lock_guard lock(m_mutex);
        // Pushed in reverse because the back is next: A, B, C are stored as C, B, A.
        for (size_t i = count; i-- > 0;)
            m_pending.push_back(listings[i]);
        m_nPending.store(m_pending.size(), std::memory_order_relaxed);
        m_nOutstanding += count;
    }
    if (count == 1)
        m_work.notify_one();
    else
        m_work.notify_all();
}

void CReadAheadPool::Unqueue(const CFolderListing& listing)
{
    for (size_t i = m_pending.size(); i-- > 0;)
        if (m_pending[i] == &listing) {
            m_pending.erase(m_pending.begin() + ptrdiff_t(i));
            m_nPending.store(m_pending.size(), std::memory_order_relaxed);
            return;
        }
}

void CReadAheadPool::Wait(CFolderListing& listing)
{
    std::unique_lock lock(m_mutex);
    // The place is freed before the read ends, whoever does the reading; a second Wait on the same
    // listing would count it twice.
    --m_nOutstanding;
    if (!listing.m_bTaken) {
        Unqueue(listing);
        listing.m_bTaken = true;
        lock.unlock();
        // There is one such buffer for the pool, so only one thread at a time may call Wait.
        if (m_buffer.empty())
            m_buffer.resize(64 * 1024);
        Read(listing, m_buffer);
        lock.lock();
        listing.m_bDone.store(true, std::memory_order_relaxed);
        return;
    }
    if (listing.m_bDone.load(std::memory_order_relaxed))
        return;
    lock.unlock();
    // The acquire pairs with the release store in WorkerLoop and makes the listing's contents
    // visible without the lock.
    if (SpinUntil([&] { return listing.m_bDone.load(std::memory_order_acquire); }))
        return;
    lock.lock();
    m_done.wait(lock, [&] { return listing.m_bDone.load(std::memory_order_relaxed); });
}

void CReadAheadPool::Withdraw(CFolderListing& listing)
{
    std::unique_lock lock(m_mutex);
    --m_nOutstanding;
    if (!listing.m_bTaken) {
        Unqueue(listing);
        listing.m_bTaken = true;
        listing.m_bDone.store(true, std::memory_order_relaxed);
        return;
    }
    // A worker may still be writing to the listing, so it cannot be destroyed before this returns.
    m_done.wait(lock, [&] { return listing.m_bDone.load(std::memory_order_relaxed); });
    lock.unlock();
    // The children are final once m_bDone is set. The lock is released first because the recursive
    // call takes it again.
    for (const std::unique_ptr<CFolderListing>& child : listing.m_children)
        Withdraw(*child);
}

std::vector<std::unique_ptr<CFolderListing>> CReadAheadPool::ChildrenOf(const CFolderListing& listing)
{
    std::vector<std::unique_ptr<CFolderListing>> children;
    // Room takes the lock itself, so this runs without it. The answer may be outdated by the time
    // the children are queued, and WorkerLoop checks again.
    if (m_nChildrenAhead == 0 || listing.m_fd < 0 || !listing.m_bComplete || listing.m_bOutOfMemory || Room() == 0)
        return children;
    std::shared_ptr<CSharedFolderFd> parent;
    for (const CFolderListing::CEntry& entry : listing.m_entries) {
        // The scan takes exactly the folders of a listing as its child folders, in order.
        if (!S_ISDIR(entry.m_sx.stx_mode))
            continue;
        // Duplicated at the first child folder found, so a folder without any costs no extra
        // descriptor.
        if (!parent) {
            // A descriptor of its own: the scanning thread may close the folder's own one.
            const int copy = ::fcntl(listing.m_fd, F_DUPFD_CLOEXEC, 0);
            if (copy < 0)
                return children;
            parent = std::make_shared<CSharedFolderFd>(copy, true);
        }
        children.push_back(std::make_unique<CFolderListing>(parent, std::string(listing.m_names.data() + entry.m_nameOffset)));
        if (children.size() == m_nChildrenAhead)
            break;
    }
    return children;
}

void CReadAheadPool::WorkerLoop()
{
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        CFolderListing* listing;
        // The result is ignored: the locked wait below decides, and spinning only makes sleeping
        // less likely.
        SpinUntil([&] {
            return m_nPending.load(std::memory_order_relaxed) > 0 || m_bStopping.load(std::memory_order_relaxed);
        });
        {
            std::unique_lock lock(m_mutex);
            m_work.wait(lock, [&] { return m_bStop || !m_pending.empty(); });
            if (m_bStop)
                return;
            // The last request is the one the scanning thread needs next: it reads that one
            // itself (Wait) while a worker reads the one after, so the two seldom meet on
            // one folder and wait for each other.
            const size_t pick = m_pending.size() >= 2 ? m_pending.size() - 2 : 0;
            listing = m_pending[pick];
            m_pending.erase(m_pending.begin() + ptrdiff_t(pick));
            m_nPending.store(m_pending.size(), std::memory_order_relaxed);
            listing->m_bTaken = true;
        }
        Read(*listing, buffer);
        std::vector<std::unique_ptr<CFolderListing>> children;
        try {
            children = ChildrenOf(*listing);
        } catch (const std::bad_alloc&) {
            children.clear();  // the scan asks for them itself, or reads them
        }
        bool more = false;
        {
            std::lock_guard lock(m_mutex);
            // Computed here because Room would lock m_mutex a second time.
            const size_t room = m_nLimit > m_nOutstanding ? m_nLimit - m_nOutstanding : 0;
            if (children.size() > room)
                children.resize(room);
            if (!children.empty()) {
                // Right after the request the scanning thread needs next (the last one), so
                // that workers take them next and go on below this folder.
                const size_t at = m_pending.empty() ? 0 : m_pending.size() - 1;
                // With C, B, A pending and children x, y, the queue becomes C, B, y, x, A, and the
                // next pick, second from the back, is x. Whatever can throw comes before the
                // counts change and the children move.
                try {
                    std::vector<CFolderListing*> order;
                    for (size_t i = children.size(); i-- > 0;)
                        order.push_back(children[i].get());
                    m_pending.insert(m_pending.begin() + ptrdiff_t(at), order.begin(), order.end());
                    m_nPending.store(m_pending.size(), std::memory_order_relaxed);
                    m_nOutstanding += children.size();
                    listing->m_children = std::move(children);
                    more = true;
                } catch (const std::bad_alloc&) {
                    children.clear();  // nothing was queued: the scan asks for them itself
                }
            }
            // Must come last: once it is set, the taker may use or destroy the listing without
            // waiting for this thread.
            listing->m_bDone.store(true, std::memory_order_release);
        }
        m_done.notify_all();
        if (more)
            m_work.notify_all();
    }
}

void CReadAheadPool::Read(CFolderListing& listing, std::vector<char>& buffer)
{
    const std::atomic<bool>* cancel = m_pCancel;
    if (cancel && cancel->load(std::memory_order_relaxed)) {
        listing.m_parent.reset();
        return;  // the scan throws before it looks at this listing
    }
    try {
        listing.m_fd = OpenFolderAt(listing.m_parent->Get(), listing.m_strName.c_str());
        // Saved before the parent is dropped, since closing its descriptor could overwrite errno.
        if (listing.m_fd < 0)
            listing.m_nOpenError = errno;
        listing.m_parent.reset();
        if (listing.m_fd >= 0)
            listing.m_bComplete = ForEachFolderEntry(
                listing.m_fd, buffer, m_leaveOut, listing.m_nListError,
                [&](std::string_view name, const struct statx& sx) {
                    // Offsets are stored because m_names may move as it grows: "ab" and "c" get
                    // offsets 0 and 3.
                    listing.m_entries.push_back({listing.m_names.size(), sx});
                    listing.m_names.insert(listing.m_names.end(), name.begin(), name.end());
                    listing.m_names.push_back(0);
                },
                cancel);
    } catch (const std::bad_alloc&) {
        // Recorded as a flag because an exception leaving a worker thread would end the process;
        // m_bComplete stays false.
        listing.m_bOutOfMemory = true;
    }
    listing.m_parent.reset();
}
