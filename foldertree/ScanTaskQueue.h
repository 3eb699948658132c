#pragma once
// The parts a parallel scan cuts a tree into (tasks), and the queue that hands them from
// the scanners that cut them off to the workers that are idle.

#include "FolderEntries.h"
#include "ScanLog.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CFolderInfo;

// One part of the tree to scan on a worker: a folder and everything below it except the
// parts it hands on.
struct CScanTask {
    CFolderInfo* folder = nullptr;
    std::string path;  // bytes
    // Any task but the top one opens its folder by its path and scans it only when it is
    // still the folder its parent's listing saw (a folder on the way may have been replaced).
    CFolderId id;
    CScanLog log;
    // Set by the worker, read once finished is.
    int64_t folders = 0;
    int64_t files = 0;
    int64_t unreadable = 0;
    int64_t changedNames = 0;
    int rootError = 0;  // the top task only
    std::atomic<bool> finished{false};
};

// Owns every task of one scan. A worker takes tasks until the queue ends: when nothing is
// queued and no task runs that could queue more, or when the scan is stopped.
class CScanTaskQueue {
public:
    CScanTaskQueue() = default;
    CScanTaskQueue(const CScanTaskQueue&) = delete;
    CScanTaskQueue& operator=(const CScanTaskQueue&) = delete;

    // A new task, not yet queued.
    CScanTask* NewTask(CFolderInfo& folder, std::string path);
    void Queue(const std::vector<CScanTask*>& tasks);
    // Whether a worker waits for a task and none is queued: then a scanner hands some on.
    bool Wanted() const
    {
        return m_nIdle.load(std::memory_order_relaxed) > 0 && m_nQueued.load(std::memory_order_relaxed) == 0;
    }

    // Worker: the next task, waiting for one; null when the queue has ended or the scan
    // is stopped.
    CScanTask* Take();
    // Worker: the task it took is finished (or failed); its log and counts are complete.
    void Finished(CScanTask& task);

    // What the scanners of the tasks poll as their cancel flag.
    const std::atomic<bool>& StopFlag() const { return m_stop; }
    // Stops the scanners; Take gives no more tasks.
    void StopScanners() { m_stop.store(true, std::memory_order_relaxed); }
    // Stops the scanners and ends the queue: every worker's Take returns.
    void End();

private:
    std::mutex m_mutex;
    std::condition_variable m_work;  // a task queued, or the end
    std::vector<std::unique_ptr<CScanTask>> m_tasks;
    std::deque<CScanTask*> m_queue;
    size_t m_nRunning = 0;
    bool m_bEnd = false;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_nIdle{0};
    std::atomic<size_t> m_nQueued{0};
};
