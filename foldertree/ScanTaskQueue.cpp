/*
 * Passes scan tasks from the scanners that cut them off to waiting workers under one mutex, while
 * relaxed atomic copies of the idle and queued counts let Wanted poll without locking.
 */
#include "ScanTaskQueue.h"

#include <utility>

CScanTask* CScanTaskQueue::NewTask(CFolderInfo& folder, std::string path)
{
    auto task = std::make_unique<CScanTask>();
    task->folder = &folder;
    task->path = std::move(path);
    std::lock_guard lock(m_mutex);
    m_tasks.push_back(std::move(task));
    // Each task has its own heap block, so this pointer survives growth of m_tasks.
    return m_tasks.back().get();
}

void CScanTaskQueue::Queue(const std::vector<CScanTask*>& tasks)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.insert(m_queue.end(), tasks.begin(), tasks.end());
        m_nQueued.store(m_queue.size(), std::memory_order_relaxed);
    }
    m_work.notify_all();
}

CScanTask* CScanTaskQueue::Take()
{
    std::unique_lock lock(m_mutex);
    m_nIdle.fetch_add(1, std::memory_order_relaxed);
    m_work.wait(lock, [&] { return !m_queue.empty() || m_bEnd; });
    m_nIdle.fetch_sub(1, std::memory_order_relaxed);
    // After a stop this gives null even with tasks still queued.
    if (m_queue.empty() || m_stop.load(std::memory_order_relaxed))
        return nullptr;
    CScanTask* task = m_queue.front();
    m_queue.pop_front();
    m_nQueued.store(m_queue.size(), std::memory_order_relaxed);
    ++m_nRunning;
    return task;
}

void CScanTaskQueue::Finished(CScanTask& task)
{
    // Release order lets an acquiring reader of finished see the log and counts too.
    task.finished.store(true, std::memory_order_release);
    {
        std::lock_guard lock(m_mutex);
        // Parts are queued while their task still counts as running: if the last one leaves 3
        // queued, m_nRunning is 0 but the queue stays open.
        if (--m_nRunning == 0 && m_queue.empty())
            m_bEnd = true;  // nothing runs that could queue more
    }
    m_work.notify_all();
}

void CScanTaskQueue::End()
{
    {
        std::lock_guard lock(m_mutex);
        m_bEnd = true;
        m_stop.store(true, std::memory_order_relaxed);
    }
    m_work.notify_all();
}
