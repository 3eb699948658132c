#pragma once
// The one shape of every long job (a save, a load, a search): the job owns its worker
// thread, its cancel request, its own progress counters and its result. The worker writes
// only into the job's result and counters; the result is handed over once, when the worker
// has ended, to the thread that started the job (the user-interface thread), which until
// then reads nothing but the counters and the flags.
//
//     job.Start(work, finished);   // work(cancel, progress) runs on the worker; finished()
//                                  // is its last act: queue a call to the user-interface thread
//     ... timer: job.Progress() ...
//     on the queued call: Result r = job.TakeResult();   // joins the worker
//     closing: job.Stop();         // cancel, wait, drop the result
//
// A job object can run again after TakeResult or Stop.

#include "ProgressCounters.h"

#include <atomic>
#include <exception>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

template <typename Result> class CBackgroundJob {
public:
    using Work = std::function<Result(const std::atomic<bool>& cancel, CProgressCounters& progress)>;

    CBackgroundJob() = default;
    ~CBackgroundJob() { Stop(); }
    CBackgroundJob(const CBackgroundJob&) = delete;
    CBackgroundJob& operator=(const CBackgroundJob&) = delete;

    // Starts work on a thread of its own; the counters start at zero. finished (optional)
    // runs on the worker after the result is stored; it must only queue, never wait for the
    // starting thread. cancelled: a cancel asked for before the start, which the worker sees
    // at its first check (set after the start, it could come after the work's end). Throws
    // std::system_error when no thread can be started (the job stays idle). Only while the
    // job is idle.
    void Start(Work work, std::function<void()> finished = {}, bool cancelled = false)
    {
        m_bCancel.store(cancelled, std::memory_order_relaxed);
        m_bEnded.store(false, std::memory_order_relaxed);
        for (auto* counter :
             {&m_progress.m_scannedFolders, &m_progress.m_scannedFiles, &m_progress.m_storedFolders,
              &m_progress.m_storedFiles, &m_progress.m_loadedFolders, &m_progress.m_loadedFiles, &m_progress.m_found})
            SetCounter(*counter, 0);
        m_result.reset();
        m_error = nullptr;
        m_thread = std::thread([this, work = std::move(work), finished = std::move(finished)] {
            try {
                m_result.emplace(work(m_bCancel, m_progress));
            } catch (...) {
                m_error = std::current_exception();  // rethrown by TakeResult, on the taker's thread
            }
            m_bEnded.store(true, std::memory_order_release);
            if (finished)
                finished();
        });
    }

    // Asks the worker to stop; it ends at its next check of the flag. Any thread.
    void Cancel() { m_bCancel.store(true, std::memory_order_relaxed); }
    bool IsCancelRequested() const { return m_bCancel.load(std::memory_order_relaxed); }

    // Started, and its result not yet taken nor dropped. Starting thread.
    bool IsRunning() const { return m_thread.joinable(); }
    // The worker has stored its result (finished() may still be running). Any thread.
    bool HasEnded() const { return m_bEnded.load(std::memory_order_acquire); }

    // Waits for the worker and hands its result over; rethrows what the work threw.
    // Starting thread, only while IsRunning().
    Result TakeResult()
    {
        m_thread.join();
        if (m_error)
            std::rethrow_exception(std::exchange(m_error, nullptr));
        Result result = std::move(*m_result);
        m_result.reset();
        return result;
    }

    // Cancels, waits for the worker and drops its result. Does nothing when idle.
    void Stop()
    {
        if (!m_thread.joinable())
            return;
        Cancel();
        m_thread.join();
        m_result.reset();
        m_error = nullptr;
    }

    // The worker's counters, for a progress display. Any thread.
    const CProgressCounters& Progress() const { return m_progress; }

private:
    std::thread m_thread;
    std::atomic<bool> m_bCancel{false};
    std::atomic<bool> m_bEnded{false};
    CProgressCounters m_progress;
    std::optional<Result> m_result;  // the worker's until it has ended, then the taker's
    std::exception_ptr m_error;
};
