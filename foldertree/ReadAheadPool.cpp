#include "ReadAheadPool.h"

#include <unistd.h>

#include <new>

CSharedFolderFd::~CSharedFolderFd()
{
    if (m_bOwned && m_fd >= 0)
        ::close(m_fd);
}

CFolderListing::~CFolderListing()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

CReadAheadPool::CReadAheadPool(int workers, const CLeftOutEntry& leaveOut, const std::atomic<bool>* cancel)
    : m_leaveOut(leaveOut), m_pCancel(cancel)
{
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
        std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    m_work.notify_all();
    for (std::thread& thread : m_threads)
        if (thread.joinable())
            thread.join();
    m_threads.clear();
}

void CReadAheadPool::Request(CFolderListing* const* listings, size_t count)
{
    {
        std::lock_guard lock(m_mutex);
        for (size_t i = count; i-- > 0;)
            m_pending.push_back(listings[i]);
    }
    if (count == 1)
        m_work.notify_one();
    else
        m_work.notify_all();
}

void CReadAheadPool::Wait(CFolderListing& listing)
{
    std::unique_lock lock(m_mutex);
    if (!listing.m_bTaken) {
        for (size_t i = m_pending.size(); i-- > 0;)
            if (m_pending[i] == &listing) {
                m_pending.erase(m_pending.begin() + ptrdiff_t(i));
                break;
            }
        listing.m_bTaken = true;
        lock.unlock();
        if (m_buffer.empty())
            m_buffer.resize(64 * 1024);
        Read(listing, m_buffer);
        lock.lock();
        listing.m_bDone = true;
        return;
    }
    m_done.wait(lock, [&] { return listing.m_bDone; });
}

void CReadAheadPool::WorkerLoop()
{
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        CFolderListing* listing;
        {
            std::unique_lock lock(m_mutex);
            m_work.wait(lock, [&] { return m_bStop || !m_pending.empty(); });
            if (m_bStop)
                return;
            listing = m_pending.back();
            m_pending.pop_back();
            listing->m_bTaken = true;
        }
        Read(*listing, buffer);
        {
            std::lock_guard lock(m_mutex);
            listing->m_bDone = true;
        }
        m_done.notify_all();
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
        if (listing.m_fd < 0)
            listing.m_nOpenError = errno;
        listing.m_parent.reset();
        if (listing.m_fd >= 0)
            listing.m_bComplete = ForEachFolderEntry(
                listing.m_fd, buffer, m_leaveOut, listing.m_nListError,
                [&](std::string_view name, const struct statx& sx) {
                    listing.m_entries.push_back({listing.m_names.size(), sx});
                    listing.m_names.insert(listing.m_names.end(), name.begin(), name.end());
                    listing.m_names.push_back(0);
                },
                cancel);
    } catch (const std::bad_alloc&) {
        listing.m_bOutOfMemory = true;
    }
    listing.m_parent.reset();
}
