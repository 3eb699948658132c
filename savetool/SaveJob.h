#pragma once
// One save: scan a folder and write its catalog, as a background job of the common
// shape (CBackgroundJob): the dialog and the terminal start it, show GetPhase() and its
// progress counters from a timer, learn the state texts through the observer, and take the
// result once, when the worker has ended.

#include "BackgroundJob.h"
#include "ScanFolder.h"
#include "CatalogFormat.h"

#include <atomic>
#include <functional>
#include <string>
#include <system_error>

// What the job tells its driver. Called on the worker thread: a window must hand the
// calls over to its own thread.
class ISaveJobObserver {
public:
    virtual ~ISaveJobObserver() = default;
    // The job entered a phase: "Reading folders" (PHASE_READING), then "Saving" (PHASE_SAVING).
    // The first call is where the progress timer starts.
    virtual void OnStateText(const char* text) = 0;
    // The counters are final: stop the timer and show them once more.
    virtual void OnProgressStopped() = 0;
};

// What a save records besides the tree.
struct CSaveRecording {
    bool m_bPlain = false;     // /plain: the bare format, nothing after the tree
    std::string m_strOptions;  // the options as given, recorded with the volume facts
};

struct CSaveResult {
    // outOfResources: no thread could be started, or no descriptor was free.
    enum class Status { ok, cannotCreate, cannotReadTarget, writeError, outOfMemory, outOfResources, cancelled };
    Status m_status = Status::ok;
    std::string m_strMessage;  // what to show the user when m_status is not ok
    CCatalogHeader m_totals;   // what the header holds
    CScanReport m_report;
    bool Succeeded() const { return m_status == Status::ok; }
    // A catalog was written, but some folders are recorded empty because they could not
    // be read, or some names had to be changed to be stored.
    bool HasWarnings() const { return m_report.m_unreadableFolders != 0 || m_report.m_changedNames != 0; }
};

class CSaveJob {
public:
    enum class Phase { PHASE_READING = 0, PHASE_SAVING = 1 };

    // target is the folder as typed (one trailing "/" is dropped), saveTo the result file;
    // threads read the folders (the catalog is the same for any number).
    CSaveJob(std::string target, std::string saveTo, int threads = DefaultScanThreads());

    // What the save records after the tree (by default the volume facts); before Start.
    void SetRecording(CSaveRecording recording) { m_recording = std::move(recording); }

    // Starts the save on a worker thread of its own: scan, then write. The result file is
    // written aside and put in place at the end, so a failure leaves any earlier file as it
    // was. A result that cannot be written is refused before the scan; a target folder that
    // cannot be read fails the save instead of writing an empty catalog. The observer's
    // calls come from the worker; finished() is the worker's last act (queue, never wait).
    // Throws std::system_error when no thread can be started.
    void Start(ISaveJobObserver* pObserver, std::function<void()> finished = {});
    // Started and its result not yet taken or dropped. Starting thread.
    bool IsRunning() const { return m_job.IsRunning(); }
    // Waits for the worker and hands over the outcome. Starting thread, while IsRunning().
    CSaveResult TakeResult();
    // Cancels, waits for the worker and drops the outcome (closing the program).
    void Stop() { m_job.Stop(); }
    // Start and TakeResult in one; a job that cannot start is a failed result too.
    CSaveResult Run(ISaveJobObserver* pObserver);

    // Asks a running job to stop at the next folder or record; it then ends as cancelled.
    // Any thread, also a signal handler: one relaxed store.
    void Cancel() { m_job.Cancel(); }
    // m_nPhase: PHASE_READING while reading folders, PHASE_SAVING while saving.
    Phase GetPhase() const { return m_nPhase.load(std::memory_order_relaxed); }
    // Folders and files scanned, then stored: written by the worker, read by the display.
    const CProgressCounters& GetProgress() const { return m_job.Progress(); }

private:
    std::string m_strTarget;
    std::string m_strSaveTo;
    int m_nThreads;
    CSaveRecording m_recording;
    CSaveResult Work(ISaveJobObserver* pObserver, const std::atomic<bool>& cancel, CProgressCounters& progress);

    std::atomic<Phase> m_nPhase{Phase::PHASE_READING};
    CBackgroundJob<CSaveResult> m_job;  // last member: its destructor stops the worker first
};

// The texts of the progress display for a phase, from a job's counters: plain counts
// while reading folders, "stored / scanned" pairs while saving. False for other phases,
// which leave the display unchanged.
bool FormatProgress(CSaveJob::Phase phase, const CProgressCounters& progress, std::string& folders, std::string& files);

// What to tell the user when a save could not have a thread or a descriptor the system
// would not give (a limit of the process, not a fault of the folders).
std::string ResourceErrorText(const std::system_error& error);

// The target without one trailing "/", except that "/" itself stays.
std::string RemoveTrailingSlash(std::string path);
