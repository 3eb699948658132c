#pragma once
// What a test may change in the library's name index, all in one place: failures an index
// update meets on purpose, as when the system has no thread or no memory to give, to see
// that the update still does its work or fails cleanly. Counted from the moment a test sets
// a field to N, the N-th of its kind fails (1: the next one; 0: none). The fields stay 0
// outside tests, where each check is one relaxed load; InjectedFault (FolderTreeTestOptions.h)
// counts them down, as it counts the folder tree's.

#include <atomic>
#include <cstdint>

struct CLibraryIndexTestOptions {
    // Build threads an update starts: the N-th does not start.
    std::atomic<int64_t> m_nFailThreadStart{0};
    // Parts an update builds: the N-th runs out of memory.
    std::atomic<int64_t> m_nFailPartMemory{0};
};
extern CLibraryIndexTestOptions g_libraryIndexTestOptions;
