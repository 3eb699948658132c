#pragma once
// One save: scan a folder and write its catalog, as a background job of the common
// shape (CBackgroundJob): the dialog and the terminal start it, show GetPhase() and its
// progress counters from a timer, learn the state texts through the observer, and take the
// result once, when the worker has ended.

#include "BackgroundJob.h"
#include "ContentHasher.h"
#include "CatalogFormat.h"
#include "SaveToolTestOptions.h"
#include "ScanFolder.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>

// What the job tells its driver. Called on the worker thread: a window must hand the
// calls over to its own thread.
class ISaveJobObserver {
public:
    virtual ~ISaveJobObserver() = default;
    // The job entered a phase: "Reading folders" (PHASE_READING), with /hash "Hashing"
    // (PHASE_HASHING), then "Saving" (PHASE_SAVING).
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
    CHashReport m_hashReport;  // with /hash: the files that have no hash
    bool Succeeded() const { return m_status == Status::ok; }
    // A catalog was written, but some folders are recorded empty because they could not
    // be read, some names had to be changed to be stored, or some files asked to be hashed
    // could not be read or changed while they were read.
    bool HasWarnings() const
    {
        return m_report.m_unreadableFolders != 0 || m_report.m_changedNames != 0 ||
               m_hashReport.m_unreadableFiles != 0 || m_hashReport.m_changedFiles != 0;
    }
};

// Whether a save records what its files contain (/hash, ハッシュも記録), and on how many
// threads it reads them (0: DefaultHashThreads()).
struct CHashChoice {
    bool m_bHash = false;
    int m_nThreads = 0;
};

class CSaveJob {
public:
    // The hashing phase came after the others; their values stay as they were.
    enum class Phase { PHASE_READING = 0, PHASE_HASHING = 3, PHASE_SAVING = 1 };

    // target is the folder as typed (one trailing "/" is dropped), saveTo the result file;
    // threads read the folders (the catalog is the same for any number). With hash, every
    // regular file's content is hashed after the folders are read, before the catalog is
    // completed.
    CSaveJob(std::string target, std::string saveTo, int threads = DefaultScanThreads(), CHashChoice hash = {});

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
    // m_nPhase: PHASE_READING while reading folders, PHASE_HASHING while hashing the files,
    // PHASE_SAVING while saving.
    Phase GetPhase() const { return m_nPhase.load(std::memory_order_relaxed); }
    // Folders and files scanned, then stored: written by the worker, read by the display.
    const CProgressCounters& GetProgress() const { return m_job.Progress(); }
    // The folder read most recently, inside the target ("\a\b"; empty for the target
    // itself or before the first), as the worker last made it, and a request for a newer
    // one: the worker makes the text only when asked, so a timer that asks every 100 ms
    // costs the scan one path per 100 ms. Any thread.
    std::u16string CurrentFolder();

    // Before Start (SaveToolTestOptions.h).
    void SetTestOptions(CSaveToolTestOptions options) { m_testOptions = std::move(options); }

private:
    class CListener;

    std::string m_strTarget;
    std::string m_strSaveTo;
    int m_nThreads;
    CHashChoice m_hash;
    // Hashes the scanned tree into extras, as the phase of its own between reading and saving.
    void Hash(const CFolderInfo& root, const std::string& target, ISaveJobObserver* pObserver,
              const std::atomic<bool>& cancel, CProgressCounters& progress, CSaveResult& result,
              CCatalogExtras& extras);
    CSaveRecording m_recording;
    CSaveResult Work(ISaveJobObserver* pObserver, const std::atomic<bool>& cancel, CProgressCounters& progress);

    CSaveToolTestOptions m_testOptions;
    std::atomic<bool> m_bFolderWanted{true};
    std::mutex m_folderMutex;
    std::u16string m_strCurrentFolder;  // under m_folderMutex

    std::atomic<Phase> m_nPhase{Phase::PHASE_READING};
    CBackgroundJob<CSaveResult> m_job;  // last member: its destructor stops the worker first
};

// The texts of the progress display for a phase, from a job's counters: plain counts
// while reading folders, "stored / scanned" pairs while saving. False for other phases,
// which leave the display unchanged.
bool FormatProgress(CSaveJob::Phase phase, const CProgressCounters& progress, std::string& folders, std::string& files);

// The texts of the hashing phase's display, from a job's counters and the milliseconds
// since the phase began: files ("12 / 345"), bytes ("1.2 GB / 3.4 GB") and the rate with
// the time left ("毎秒 850 MB、残り 0:12"; without the time left before anything was read).
struct CHashProgressText {
    std::string m_strFiles;      // "3 / 10"
    std::string m_strBytes;      // "1.5 GB / 4.5 GB"
    std::string m_strPerSecond;  // "毎秒 750 MB"
    std::string m_strLeft;       // "残り 0:04"; empty while no rate is known
    std::string m_strRate;       // both: "毎秒 750 MB、残り 0:04"
};
CHashProgressText FormatHashProgress(const CProgressCounters& progress, int64_t elapsedMs);

// What to tell the user when a save could not have a thread or a descriptor the system
// would not give (a limit of the process, not a fault of the folders).
std::string ResourceErrorText(const std::system_error& error);

// The target without one trailing "/", except that "/" itself stays.
std::string RemoveTrailingSlash(std::string path);
