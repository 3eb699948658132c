#pragma once
// Arena chunks mapped and written once ahead of use, on a thread of their own. The kernel
// clears a fresh page when it is first written; on a virtual machine that takes 1 to 4 ms
// a huge page, up to a tenth of a scan's time, all of it on the thread that builds the
// tree. A supply does that clearing on another processor while the builder reads folders,
// so a chunk it hands over is resident already.
//
// The thread starts at the first Take, so a small tree that never needs a chunk starts
// none. Several arenas may take from one supply at once.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

// Whole pages, starting on a huge page; the whole huge pages in it are advised as such, the
// tail is left to small pages so a block of its own wastes nothing past its last page.
// Throws std::bad_alloc when the system refuses.
void* MapArenaChunk(size_t bytes, size_t* pSize);
void UnmapArenaChunk(void* base, size_t size);

class CChunkSupply {
public:
    // Chunks of ARENA_CHUNK_BYTES, at most `ahead` of them ready at a time.
    explicit CChunkSupply(size_t ahead = 2) : m_nAhead(ahead) {}
    ~CChunkSupply();
    CChunkSupply(const CChunkSupply&) = delete;
    CChunkSupply& operator=(const CChunkSupply&) = delete;

    // A chunk of ARENA_CHUNK_BYTES that is written in already, now the caller's to unmap;
    // nullptr when none is ready (the caller maps one itself and is not kept waiting).
    void* Take();

    static constexpr size_t ARENA_CHUNK_BYTES = 2 * 1024 * 1024;

private:
    void Run();

    const size_t m_nAhead;
    std::mutex m_mutex;
    std::condition_variable m_wanted;
    std::vector<void*> m_ready;
    bool m_bStarted = false;
    bool m_bEnd = false;
    std::thread m_thread;
};
