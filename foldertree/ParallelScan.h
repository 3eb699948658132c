#pragma once
// A scan on several threads. The tree is cut into tasks as it goes: a worker that finds
// another one idle hands on half of the child folders it has not yet entered, from the
// folder nearest its task's top that has any. Each task is scanned exactly as a one-thread
// scan would scan that part, into a log of what it met; the calling thread reads the logs
// as they grow, in the order a one-thread scan would have met everything (a handed-on task
// where its folder would have been entered), sums the totals of the folders whose parts
// were scanned apart, and tells the listener. So the tree, the report and the events are
// those of a one-thread scan, whatever the threads did when.

#include "ProgressCounters.h"
#include "ScanOptions.h"
#include "ScanReport.h"
#include "ScanTaskQueue.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CFolderInfo;
class CTreeArena;

class CParallelScan {
public:
    // options.m_nThreads workers (at least 2) scan the folder at path into the blank
    // record root; report (optional) gets what a one-thread scan would report.
    CParallelScan(CFolderInfo& root, const std::string& path, CScanReport* report, const CScanOptions& options);
    ~CParallelScan();  // stops and joins the workers
    CParallelScan(const CParallelScan&) = delete;
    CParallelScan& operator=(const CParallelScan&) = delete;

    // The whole scan, with ScanFolder's result and failures; listener (optional) is told on
    // this thread.
    int64_t Run(IScanListener* listener);

private:
    void Worker(size_t index);
    void Stop();
    void Deliver(CScanTask& top, IScanListener* listener);
    void Apply(const CLogItem& item, IScanListener* listener, std::vector<CScanTask*>& open);
    void WaitForLog();
    void ThrowIfFailed();
    void SumChildren(CFolderInfo& folder, size_t from);

    CFolderInfo& m_root;
    std::string m_strPath;
    CScanReport* m_pReport;
    CScanOptions m_options;
    const std::atomic<bool>* m_pUserCancel = nullptr;
    CProgressCounters m_ownProgress;
    std::vector<CTreeArena*> m_arenas;  // one per worker, going with the root's
    CScanTaskQueue m_tasks;             // its stop flag is what the workers' scanners poll

    std::mutex m_mutex;
    std::condition_variable m_progress;  // a task finished, or a failure
    std::exception_ptr m_error;          // the first failure of any worker
    std::vector<std::thread> m_threads;
    int64_t m_nSummedFolders = 0;
};
