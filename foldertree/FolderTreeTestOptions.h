#pragma once
// What a test may change in the folder tree library, all in one place. Every field stays at
// its default outside tests, where each check costs one relaxed load (the countdowns) or one
// plain read (m_bForceNamedTemporary). Tests set the fields before the work they are meant
// for starts, and put them back afterwards.
//
// The countdowns make a save meet failures on purpose, to see that each one fails the save
// cleanly or changes nothing: counted from the moment a test sets one to N, the N-th arena
// allocation, folder or file opening or thread start fails as the system would fail it
// (0: never).
// InjectedFault is the one place that counts them down.

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <thread>
#include <utility>

struct CFolderTreeTestOptions {
    // Arena chunks (a test's own operator new may count too): the N-th is refused, as
    // malloc and mmap refuse when memory runs out.
    std::atomic<int64_t> m_nFailAllocation{0};
    // Folders a scan opens: the N-th fails with m_nOpenErrno.
    std::atomic<int64_t> m_nFailOpen{0};
    std::atomic<int> m_nOpenErrno{EMFILE};
    // Files hashing opens to read: the N-th fails with m_nOpenErrno.
    std::atomic<int64_t> m_nFailFileOpen{0};
    // Threads a save starts for its scan, its chunk supply, its writer and its hashing
    // (StartThread).
    std::atomic<int64_t> m_nFailThread{0};
    // CAtomicFile behaves as on a file system without unnamed files (a named temporary).
    bool m_bForceNamedTemporary = false;
};
extern CFolderTreeTestOptions g_folderTreeTestOptions;

// Whether this call is the one to fail.
inline bool InjectedFault(std::atomic<int64_t>& countdown)
{
    if (countdown.load(std::memory_order_relaxed) <= 0)
        return false;
    return countdown.fetch_sub(1, std::memory_order_relaxed) == 1;
}

// std::thread(f), failing as it does when the system has no thread to give.
template <typename F> std::thread StartThread(F&& f)
{
    if (InjectedFault(g_folderTreeTestOptions.m_nFailThread))
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::forward<F>(f));
}
