#include "ParallelScan.h"

#include "ArchiveException.h"
#include "EntryFields.h"
#include "FolderInfo.h"
#include "FolderTreeTestOptions.h"
#include "TreeArena.h"
#include "OwnDescriptorTable.h"
#include "ScanLog.h"
#include "Scanner.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <system_error>
#include <utility>

CParallelScan::CParallelScan(CFolderInfo& root, const std::string& path, CScanReport* report,
                             const CScanOptions& options)
    : m_root(root), m_strPath(path), m_pReport(report), m_options(options)
{
    m_pUserCancel = options.m_pCancel;
    m_options.m_pCancel = &m_tasks.StopFlag();
    m_options.m_pProgress = options.m_pProgress ? options.m_pProgress : &m_ownProgress;
}

CParallelScan::~CParallelScan() { Stop(); }

int64_t CParallelScan::Run(IScanListener* listener)
{
    CScanTask* top = m_tasks.NewTask(m_root, m_strPath);
    // The top task builds in the root's arena, every worker in one of its own that goes
    // with the root's.
    CTreeArena& rootArena = m_root.Arena();
    const size_t workers = size_t(std::max(m_options.m_nThreads, 2));
    for (size_t i = 0; i < workers; ++i)
        m_arenas.push_back(&rootArena.NewArena());
    m_tasks.Queue({top});
    // Fewer workers than asked for scan the same tree; with none, nothing would.
    m_threads.reserve(workers);
    for (size_t i = 0; i < workers; ++i) {
        try {
            m_threads.push_back(StartThread([this, i] { Worker(i); }));
        } catch (const std::system_error&) {
            if (m_threads.empty())
                throw;
            break;
        }
    }
    Deliver(*top, listener);
    Stop();
    ThrowIfFailed();
    if (m_pReport)
        m_pReport->m_nRootError = top->rootError;
    return top->rootError != 0 ? 0 : m_root.m_totalSize;
}

// A task that failed has ended too, with its log broken off where it failed: the whole
// scan fails with what the first failure threw, or the catalog would lack that part.
void CParallelScan::ThrowIfFailed()
{
    std::unique_lock lock(m_mutex);
    if (!m_error)
        return;
    const std::exception_ptr error = m_error;
    lock.unlock();
    Stop();
    std::rethrow_exception(error);
}

void CParallelScan::Stop()
{
    m_tasks.End();
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
}

void CParallelScan::Worker(size_t index)
{
    UseOwnDescriptorTable();  // no other thread uses the folders this one opens
    while (CScanTask* task = m_tasks.Take()) {
        try {
            const bool top = task->folder == &m_root;
            CTreeArena& arena = top ? m_root.Arena() : *m_arenas[index];
            if (!top)
                task->folder->UseArena(arena);
            CScanner scanner(*task, m_tasks, arena, m_options);
            scanner.RunTask(top);
        } catch (...) {
            std::lock_guard lock(m_mutex);
            if (!m_error)
                m_error = std::current_exception();
            m_tasks.StopScanners();
        }
        m_tasks.Finished(*task);
        m_progress.notify_all();
    }
}

// The progress counted these folders when their tasks listed them.
void CParallelScan::SumChildren(CFolderInfo& folder, size_t from)
{
    for (size_t i = from; i < folder.m_subFolders.size(); ++i) {
        const CFolderInfo& child = *folder.m_subFolders[i];
        ++m_nSummedFolders;
        folder.m_folderCount += child.m_folderCount + 1;
        folder.m_totalSize += child.m_totalSize;
    }
}

void CParallelScan::Deliver(CScanTask& top, IScanListener* listener)
{
    int64_t folders = 0, files = 0, unreadable = 0, changedNames = 0;
    std::vector<CScanTask*> open{&top};  // the task being read and the ones it is inside of
    CLogItem item;
    while (!open.empty()) {
        if (m_pUserCancel && m_pUserCancel->load(std::memory_order_relaxed)) {
            Stop();
            throw CCancelledException();
        }
        CScanTask& task = *open.back();
        const bool finished = task.finished.load(std::memory_order_acquire);
        if (task.log.Next(item)) {
            Apply(item, listener, open);
        } else if (finished) {
            ThrowIfFailed();
            folders += task.folders;
            files += task.files;
            unreadable += task.unreadable;
            changedNames += task.changedNames;
            open.pop_back();
        } else {
            WaitForLog();
        }
    }
    if (m_pReport) {
        m_pReport->m_folders = folders + m_nSummedFolders;
        m_pReport->m_files = files;
        m_pReport->m_unreadableFolders = unreadable;
        m_pReport->m_changedNames = changedNames;
    }
}

// The log being read has nothing new and its task runs on: a failure ends the scan, else
// the log gets a moment to grow.
void CParallelScan::WaitForLog()
{
    ThrowIfFailed();
    std::unique_lock lock(m_mutex);
    if (!m_error)
        m_progress.wait_for(lock, std::chrono::milliseconds(1));
}

// What one log item says, told on as a one-thread scan would tell it; a handed-on task is
// read from here on until it is done.
void CParallelScan::Apply(const CLogItem& item, IScanListener* listener, std::vector<CScanTask*>& open)
{
    switch (item.kind) {
    case CLogItem::Kind::listed:
        if (listener)
            listener->FolderListed(*item.folder);
        break;
    case CLogItem::Kind::doneToSum:
        SumChildren(*item.folder, item.index);
        FinishFolder(*item.folder);
        [[fallthrough]];
    case CLogItem::Kind::done:
        if (listener)
            listener->FolderDone(*item.folder);
        break;
    case CLogItem::Kind::problem: {
        std::unique_ptr<CScanProblem> problem(item.problem);
        if (m_pReport && m_pReport->m_problems.size() < CScanReport::MAX_LISTED_PROBLEMS)
            m_pReport->m_problems.push_back(std::move(*problem));
        break;
    }
    case CLogItem::Kind::task:
        open.push_back(item.task);
        break;
    }
}
