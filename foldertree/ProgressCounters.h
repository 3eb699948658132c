#pragma once
// The progress of one job, owned by the job: what a scan has found, what a write has stored,
// what a read has loaded, what a search has hit, what hashing has read. Each counter has
// one writing thread at a time (the job's worker); a timer on the user-interface thread
// reads them through the running job. Relaxed order is enough: readers only need whole
// values, not ordering with other data.

#include <atomic>
#include <cstdint>

struct CProgressCounters {
    std::atomic<int64_t> m_scannedFolders{0};
    std::atomic<int64_t> m_scannedFiles{0};
    std::atomic<int64_t> m_storedFolders{0};
    std::atomic<int64_t> m_storedFiles{0};
    std::atomic<int64_t> m_loadedFolders{0};
    std::atomic<int64_t> m_loadedFiles{0};
    std::atomic<int64_t> m_found{0};
    // Hashing the files' content: what there is to read (set once it is known) and what
    // has been read.
    std::atomic<int64_t> m_filesToHash{0};
    std::atomic<int64_t> m_bytesToHash{0};
    std::atomic<int64_t> m_hashedFiles{0};
    std::atomic<int64_t> m_hashedBytes{0};
};

// Increment by the counter's single writer: a plain load and store, no locked instruction.
inline void BumpCounter(std::atomic<int64_t>& counter, int64_t by = 1)
{
    counter.store(counter.load(std::memory_order_relaxed) + by, std::memory_order_relaxed);
}

inline int64_t ReadCounter(const std::atomic<int64_t>& counter) { return counter.load(std::memory_order_relaxed); }

inline void SetCounter(std::atomic<int64_t>& counter, int64_t value)
{
    counter.store(value, std::memory_order_relaxed);
}
