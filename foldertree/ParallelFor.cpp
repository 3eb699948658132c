/*
 * Hands out the indexes below count through one shared counter, so a thread that finishes early
 * takes the next. The caller works beside its helpers and joins them before rethrowing a failure.
 */
#include "ParallelFor.h"

#include "Processors.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

void ForEachInParallel(size_t count, unsigned threads, const std::function<void(size_t)>& work)
{
    const size_t n = std::min<size_t>(count, threads != 0 ? threads : UsableProcessors());
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto run = [&] {
        for (size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
            try {
                work(i);
            } catch (...) {
                const std::lock_guard lock(failureMutex);
                if (!failure)
                    failure = std::current_exception();
                // Later fetches get count or more, so each thread ends after its current item.
                next.store(count, std::memory_order_relaxed);
            }
        }
    };
    std::vector<std::thread> helpers;
    // With count 0, n is 0 and n - 1 would wrap to a huge size.
    helpers.reserve(n > 0 ? n - 1 : 0);
    try {
        for (size_t t = 1; t < n; ++t)
            helpers.emplace_back(run);
    } catch (...) {
        // Fewer threads than hoped: the ones started and this one do the work.
    }
    run();
    for (std::thread& t : helpers)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}
