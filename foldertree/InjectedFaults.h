#pragma once
// Failures a test makes a save meet on purpose, to see that each one fails the save cleanly
// or changes nothing: counted from the moment a test sets a counter to N, the N-th arena
// allocation, folder or file opening or thread start fails as the system would fail it. The
// counters stay 0 (never) outside tests; a check is one relaxed load.

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <thread>
#include <utility>

struct CInjectedFaults {
    std::atomic<int64_t> m_nAllocation{0};  // arena chunks (a test's own operator new may count too)
    std::atomic<int64_t> m_nOpen{0};        // folders a scan opens; they fail with m_nOpenErrno
    std::atomic<int> m_nOpenErrno{EMFILE};
    std::atomic<int64_t> m_nThread{0};    // threads a save starts for its scan, its writer and its hashing
    std::atomic<int64_t> m_nFileOpen{0};  // files hashing opens to read; they fail with m_nOpenErrno
};
extern CInjectedFaults g_injectedFaults;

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
    if (InjectedFault(g_injectedFaults.m_nThread))
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::forward<F>(f));
}
