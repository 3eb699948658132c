#include "ChunkSupply.h"

#include "FolderTreeTestOptions.h"
#include "OwnDescriptorTable.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>
#include <system_error>

namespace {
constexpr size_t HUGE_PAGE_BYTES = size_t{2} * 1024 * 1024;
constexpr size_t PAGE_BYTES = 4096;

// Writes every page of the chunk once, so the kernel clears it now, on this thread.
void WriteIn(void* base, size_t size)
{
    if (::madvise(base, size, MADV_POPULATE_WRITE) == 0)
        return;
    // A kernel before 5.14: the same by hand, one store a page.
    auto* p = static_cast<volatile unsigned char*>(base);
    for (size_t at = 0; at < size; at += PAGE_BYTES)
        p[at] = 0;
}
}  // namespace

void* MapArenaChunk(size_t bytes, size_t* pSize)
{
    const size_t size = (bytes + PAGE_BYTES - 1) / PAGE_BYTES * PAGE_BYTES;
    const size_t span = size + HUGE_PAGE_BYTES;
    void* p = InjectedFault(g_folderTreeTestOptions.m_nFailAllocation)
                  ? MAP_FAILED
                  : ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(p);
    const uintptr_t aligned = (start + HUGE_PAGE_BYTES - 1) / HUGE_PAGE_BYTES * HUGE_PAGE_BYTES;
    if (aligned > start)
        ::munmap(p, aligned - start);
    if (aligned + size < start + span)
        ::munmap(reinterpret_cast<void*>(aligned + size), start + span - aligned - size);
    if (const size_t huge = size / HUGE_PAGE_BYTES * HUGE_PAGE_BYTES; huge > 0)
        ::madvise(reinterpret_cast<void*>(aligned), huge, MADV_HUGEPAGE);
    *pSize = size;
    return reinterpret_cast<void*>(aligned);
}

void UnmapArenaChunk(void* base, size_t size) { ::munmap(base, size); }

CChunkSupply::~CChunkSupply()
{
    {
        std::lock_guard lock(m_mutex);
        m_bEnd = true;
    }
    m_wanted.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    for (void* chunk : m_ready)
        UnmapArenaChunk(chunk, ARENA_CHUNK_BYTES);
}

void* CChunkSupply::Take()
{
    std::unique_lock lock(m_mutex);
    if (!m_bStarted) {
        m_bStarted = true;
        try {
            m_ready.reserve(m_nAhead);
            m_thread = StartThread([this] { Run(); });
        } catch (const std::system_error&) {
            // No thread to be had: every chunk is mapped by its taker, as without a supply.
        } catch (const std::bad_alloc&) {
        }
    }
    void* chunk = nullptr;
    if (!m_ready.empty()) {
        chunk = m_ready.back();
        m_ready.pop_back();
    }
    lock.unlock();
    m_wanted.notify_one();
    return chunk;
}

void CChunkSupply::Run()
{
    // It uses no descriptors; sharing a scan's own table would cost that scan a reference
    // taken and dropped at every call given a folder's descriptor.
    UseOwnDescriptorTable();
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wanted.wait(lock, [&] { return m_bEnd || m_ready.size() < m_nAhead; });
        if (m_bEnd)
            return;
        lock.unlock();
        void* chunk = nullptr;
        try {
            size_t size = 0;
            chunk = MapArenaChunk(ARENA_CHUNK_BYTES, &size);
            WriteIn(chunk, size);
        } catch (const std::bad_alloc&) {
            return;  // the takers map their own, and meet the shortage themselves
        }
        lock.lock();
        m_ready.push_back(chunk);  // reserved: never more than m_nAhead
    }
}
