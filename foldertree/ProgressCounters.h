#pragma once
// Process-wide progress of scanning, writing and reading. Each counter has one writing
// thread at a time; a timer on the user-interface thread reads them. Relaxed order is
// enough: readers only need whole values, not ordering with other data.

#include <atomic>
#include <cstdint>

extern std::atomic<int64_t> g_scannedFolders;
extern std::atomic<int64_t> g_scannedFiles;
extern std::atomic<int64_t> g_storedFolders;
extern std::atomic<int64_t> g_storedFiles;
extern std::atomic<int64_t> g_loadedFolders;
extern std::atomic<int64_t> g_loadedFiles;

// Increment by the counter's single writer: a plain load and store, no locked instruction.
inline void BumpCounter(std::atomic<int64_t>& counter, int64_t by = 1)
{
    counter.store(counter.load(std::memory_order_relaxed) + by, std::memory_order_relaxed);
}

inline int64_t ReadCounter(const std::atomic<int64_t>& counter)
{
    return counter.load(std::memory_order_relaxed);
}
