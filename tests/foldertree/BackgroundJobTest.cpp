// The shape of every long job: the result reaches the starting thread once, after the
// worker has ended; a cancel stops the worker at its next check; closing drops the result.
// Run under ThreadSanitizer too, which would report a worker writing what the starting
// thread reads.

#include "BackgroundJob.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

// What a user-interface thread's queue does for the tests: finished() posts, Wait() takes.
class CQueue {
public:
    void Post()
    {
        std::lock_guard lock(m_mutex);
        ++m_nPosted;
        m_changed.notify_all();
    }
    bool Wait(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_nPosted >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_nPosted = 0;
};

TEST(BackgroundJob, ResultIsHandedOverOnceAfterTheWorkerEnded)
{
    CBackgroundJob<std::unique_ptr<std::vector<int>>> job;
    CQueue queue;
    for (int round = 1; round <= 3; ++round) {
        job.Start(
            [round](const std::atomic<bool>&, CProgressCounters& progress) {
                auto values = std::make_unique<std::vector<int>>();
                for (int i = 0; i < 1000 * round; ++i) {
                    values->push_back(i);
                    BumpCounter(progress.m_found);
                }
                return values;
            },
            [&queue] { queue.Post(); });
        EXPECT_TRUE(job.IsRunning());
        ASSERT_TRUE(queue.Wait(round));
        EXPECT_TRUE(job.HasEnded());
        EXPECT_EQ(ReadCounter(job.Progress().m_found), 1000 * round);
        const auto values = job.TakeResult();
        ASSERT_NE(values, nullptr);
        EXPECT_EQ(values->size(), size_t(1000 * round));
        EXPECT_FALSE(job.IsRunning());
    }
}

TEST(BackgroundJob, CancelStopsTheWorkAndStopDropsTheResult)
{
    CBackgroundJob<int> job;
    std::atomic<bool> started{false};
    job.Start([&](const std::atomic<bool>& cancel, CProgressCounters& progress) {
        started = true;
        while (!cancel.load(std::memory_order_relaxed))
            BumpCounter(progress.m_scannedFiles);
        return 1;
    });
    while (!started)
        std::this_thread::yield();
    job.Stop();
    EXPECT_FALSE(job.IsRunning());
    EXPECT_TRUE(job.IsCancelRequested());

    // A new start clears the cancel and the counters; a cancel asked for before the start
    // is seen at the work's first check, however quickly the work would end.
    CQueue queue;
    auto quick = [](const std::atomic<bool>& cancel, CProgressCounters&) { return cancel.load() ? -1 : 7; };
    job.Start(quick, [&queue] { queue.Post(); });
    ASSERT_TRUE(queue.Wait(1));
    EXPECT_EQ(job.TakeResult(), 7);
    EXPECT_EQ(ReadCounter(job.Progress().m_scannedFiles), 0);
    job.Start(
        quick, [&queue] { queue.Post(); }, true);
    ASSERT_TRUE(queue.Wait(1));
    EXPECT_EQ(job.TakeResult(), -1);
}

TEST(BackgroundJob, WhatTheWorkThrowsIsRethrownToTheTaker)
{
    CBackgroundJob<int> job;
    job.Start([](const std::atomic<bool>&, CProgressCounters&) -> int { throw std::runtime_error("disk gone"); });
    EXPECT_THROW(job.TakeResult(), std::runtime_error);
    EXPECT_FALSE(job.IsRunning());
}

TEST(BackgroundJob, DestroyingARunningJobCancelsAndWaits)
{
    std::atomic<bool> ended{false};
    {
        CBackgroundJob<int> job;
        job.Start([&](const std::atomic<bool>& cancel, CProgressCounters&) {
            while (!cancel.load(std::memory_order_relaxed))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ended = true;
            return 0;
        });
    }
    EXPECT_TRUE(ended);
}

}  // namespace
