/*
 * Runs one catalog save on a worker thread and turns what goes wrong into a result with a status
 * and a message. Work opens the output file, scans the folders while a listener feeds each one to
 * the catalog writer, hashes the contents if asked, then completes and commits the catalog. The
 * phase, the progress counters and the current folder's text are shared with the displaying thread
 * through atomics and a mutex. Start must come before TakeResult, and Run does both in turn. The
 * formatting functions turn the counters into display text and keep no state.
 */
#include "SaveJob.h"

#include "ArchiveException.h"
#include "AtomicFile.h"
#include "FolderInfo.h"
#include "ProgressCounters.h"
#include "CatalogWriter.h"
#include "SystemErrorText.h"
#include "TargetCheck.h"
#include "VolumeFacts.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <ctime>
#include <memory>
#include <new>
#include <optional>

#ifndef BRINDLET_VERSION_TEXT
#error "BRINDLET_VERSION_TEXT comes from the CMake project version"
#endif

std::string RemoveTrailingSlash(std::string path)
{
    // The size test keeps "/" from becoming empty. One slash goes at most, so "/a//" gives "/a/",
    // and an empty path comes back as it was.
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string ResourceErrorText(const std::system_error& error)
{
    const int code = error.code().value();
    // EMFILE is the limit of the process and ENFILE that of the whole system; both mean that no
    // descriptor was free. EAGAIN, below, is what std::thread reports when it cannot start a
    // thread.
    if (code == EMFILE || code == ENFILE)
        return "フォルダを開けません: " + SystemErrorText(code) + " (プログラムが開けるファイルの数の上限です)";
    if (code == EAGAIN)
        return "スレッドを開始できません (システムの上限に達しています)";
    return "システムの資源が足りません (" + SystemErrorText(code) + ")";
}

// Tells the catalog's writer of each folder and, when asked, notes the folder being read.
class CSaveJob::CListener final : public IScanListener {
public:
    // Keeps references only, so the job and the writer must both outlive the last call from the
    // scan.
    CListener(CSaveJob& job, IScanListener& writer) : m_job(job), m_writer(writer) {}
    void FolderListed(const CFolderInfo& folder) override
    {
        if (m_job.m_bFolderWanted.load(std::memory_order_relaxed)) {
            // The request is cleared before the path is made, so one that arrives meanwhile stays
            // set and is answered by the next folder listed. The path is built before the lock is
            // taken, so the display waits for no more than a move.
            m_job.m_bFolderWanted.store(false, std::memory_order_relaxed);
            std::u16string path = folder.GetFullPath();
            const std::lock_guard lock(m_job.m_folderMutex);
            m_job.m_strCurrentFolder = std::move(path);
        }
        // Counts before the hook runs, so the hook gets 1 for the first folder. A plain integer is
        // enough only while the scan makes these calls one at a time.
        ++m_nListed;
        if (m_job.m_testOptions.m_listedHook)
            m_job.m_testOptions.m_listedHook(m_nListed);
        m_writer.FolderListed(folder);
    }
    void FolderDone(const CFolderInfo& folder) override { m_writer.FolderDone(folder); }

private:
    CSaveJob& m_job;
    IScanListener& m_writer;
    int64_t m_nListed = 0;
};

std::u16string CSaveJob::CurrentFolder()
{
    // Hands back the text made for an earlier request and then asks for a new one, so the answer
    // lags by one call and the caller never waits for the scan. The copy is made under the lock
    // because the worker may be replacing the string.
    std::u16string path;
    {
        const std::lock_guard lock(m_folderMutex);
        path = m_strCurrentFolder;
    }
    m_bFolderWanted.store(true, std::memory_order_relaxed);
    return path;
}

CSaveJob::CSaveJob(std::string target, std::string saveTo, int threads, CHashChoice hash)
    : m_strTarget(std::move(target)), m_strSaveTo(std::move(saveTo)), m_nThreads(threads), m_hash(hash)
{}

void CSaveJob::Start(ISaveJobObserver* pObserver, std::function<void()> finished)
{
    // The shared state is reset before the worker exists, so the display cannot show the phase or
    // folder of an earlier run. Setting the request flag makes the first folder listed publish its
    // path.
    m_nPhase.store(Phase::PHASE_READING, std::memory_order_relaxed);
    {
        const std::lock_guard lock(m_folderMutex);
        m_strCurrentFolder.clear();
    }
    m_bFolderWanted.store(true, std::memory_order_relaxed);
    // The lambda keeps this and pObserver as bare pointers; both must live until the worker has
    // ended.
    m_job.Start([this, pObserver](const std::atomic<bool>& cancel,
                                  CProgressCounters& progress) { return Work(pObserver, cancel, progress); },
                std::move(finished));
}

namespace {
// The facts of the target's file system and of this save, as it starts; a fact the system
// does not show is left out, never the save.
CCatalogExtras StartingFacts(const std::string& target, const CSaveRecording& recording)
{
    CCatalogExtras extras;
    // Refers to the facts inside extras, which emplace has just created; the sets below therefore
    // fill the object that is returned.
    CVolumeFacts& facts = extras.m_facts.emplace(CollectVolumeFacts(target));
    if (const std::string host = HostName(); !host.empty())
        facts.Set(std::string(VOLUME_HOST), host);
    facts.Set(std::string(VOLUME_STARTED), UtcTimeText(std::time(nullptr)));
    facts.Set(std::string(VOLUME_FINISHED), {});  // its place beside the start; set at the end
    facts.Set(std::string(VOLUME_PROGRAM), "Brindlet " BRINDLET_VERSION_TEXT);
    if (!recording.m_strOptions.empty())
        facts.Set(std::string(VOLUME_OPTIONS), recording.m_strOptions);
    return extras;
}

CSaveResult FailedResult(CSaveResult::Status status, std::string message)
{
    CSaveResult result;
    result.m_status = status;
    result.m_strMessage = std::move(message);
    return result;
}
}  // namespace

CSaveResult CSaveJob::TakeResult()
{
    // An exception that left the worker, or one thrown while the result is handed over, becomes a
    // failed result here. The two specific types derive from std::exception, so their handlers
    // must stand before the general one.
    try {
        return m_job.TakeResult();
    } catch (const std::bad_alloc&) {  // before or after the part of the job that says it
        return FailedResult(CSaveResult::Status::outOfMemory, "メモリが足りません");
    } catch (const std::system_error& e) {
        return FailedResult(CSaveResult::Status::outOfResources, ResourceErrorText(e));
    } catch (const std::exception& e) {  // anything the job itself did not turn into a result
        CSaveResult result;
        result.m_status = CSaveResult::Status::writeError;
        result.m_strMessage = e.what();
        return result;
    }
}

CSaveResult CSaveJob::Run(ISaveJobObserver* pObserver)
{
    // Only a failure to start is caught here; what happens once the worker runs arrives through
    // TakeResult, which waits for it to end.
    try {
        Start(pObserver);
    } catch (const std::bad_alloc&) {
        return FailedResult(CSaveResult::Status::outOfMemory, "メモリが足りません");
    } catch (const std::system_error& e) {
        return FailedResult(CSaveResult::Status::outOfResources, ResourceErrorText(e));
    }
    return TakeResult();
}

CSaveResult CSaveJob::Work(ISaveJobObserver* pObserver, const std::atomic<bool>& cancel, CProgressCounters& progress)
{
    CSaveResult result;
    const std::string target = RemoveTrailingSlash(m_strTarget);
    auto root = std::make_unique<CFolderInfo>();

    // Declared outside the try block below, so the file outlives the writer that uses its
    // descriptor, also when an exception unwinds the block.
    std::unique_ptr<CAtomicFile> file;
    try {
        // Opened before the scan, so a destination that cannot be written fails at once and not
        // after a long read. The observer has heard nothing yet, so this return owes it no
        // OnProgressStopped.
        file = std::make_unique<CAtomicFile>(m_strSaveTo);
    } catch (const CFileException& e) {
        result.m_status = CSaveResult::Status::cannotCreate;
        result.m_strMessage = e.what();  // "Failed to open file:" with the path and the reason
        return result;
    }

    bool timerRunning = false;
    try {
        // The catalog is written behind the scan, folder by folder; cancel stops the writing
        // at its next flush.
        auto writer = std::make_unique<CCatalogWriter>(file->Descriptor(), m_strSaveTo, &cancel, &progress);
        // Stays empty for the bare format; the hashing and the completion below test it instead of
        // asking for the option again.
        std::optional<CCatalogExtras> extras;
        if (!m_recording.m_bPlain)
            extras = StartingFacts(target, m_recording);
        // The phase is stored before the observer is told, here and at the later phases, so a
        // GetPhase() called from inside OnStateText already gives the new one.
        m_nPhase.store(Phase::PHASE_READING, std::memory_order_relaxed);
        if (pObserver)
            pObserver->OnStateText("Reading folders");
        // Set once the observer has had its first state text. A failure before this point, as in
        // making the writer, therefore sends no stop for a timer that was not started.
        timerRunning = true;

        // The temporary lies inside the target when the catalog is saved into the folder
        // it describes; it is not part of what is being catalogued.
        CScanOptions options;
        options.m_pCancel = &cancel;
        options.m_pProgress = &progress;
        options.m_nThreads = m_nThreads;
        CListener listener(*this, *writer);
        options.m_pListener = &listener;
        struct stat st;
        // The temporary is recognised by device and inode, which hold whatever path the scan
        // reaches it by. If fstat fails, nothing is skipped and the save goes on.
        if (fstat(file->Descriptor(), &st) == 0) {
            options.m_bSkip = true;
            options.m_skipDevice = st.st_dev;
            options.m_skipInode = st.st_ino;
        }
        ScanFolder(*root, target, &result.m_report, &options);
        // Concerns the target itself only; folders below it that cannot be read are counted in the
        // report and do not end the save.
        if (result.m_report.m_nRootError != 0) {
            result.m_status = CSaveResult::Status::cannotReadTarget;
            result.m_strMessage = UnreadableTargetText(target, result.m_report.m_nRootError);
            writer.reset();  // before the file it writes into goes
            file.reset();    // nothing is committed
            if (pObserver)
                pObserver->OnProgressStopped();
            return result;
        }

        // The hashes go after the tree with the facts; the bare format (/plain) has no room
        // for them.
        if (m_hash.m_bHash && extras)
            Hash(*root, target, pObserver, cancel, progress, result, *extras);

        m_nPhase.store(Phase::PHASE_SAVING, std::memory_order_relaxed);
        if (pObserver)
            pObserver->OnStateText("Saving");
        // Taken from the scan's report, which is final now that ScanFolder has returned; Complete
        // needs them for the header.
        result.m_totals.m_folderTotal = result.m_report.m_folders;
        result.m_totals.m_fileTotal = result.m_report.m_files;
        if (extras)
            extras->m_facts->Set(std::string(VOLUME_FINISHED), UtcTimeText(std::time(nullptr)));
        writer->Complete(result.m_totals, extras ? &*extras : nullptr);
        // A stop asked for while the last bytes went to the disk still keeps the earlier
        // catalog: only the rename itself is too late for it.
        if (cancel.load(std::memory_order_relaxed))
            throw CCancelledException();
        file->Commit();
    } catch (const CFileException& e) {
        result.m_status = CSaveResult::Status::writeError;
        result.m_strMessage = e.what();
    } catch (const std::bad_alloc&) {
        result.m_status = CSaveResult::Status::outOfMemory;
        result.m_strMessage = "メモリが足りません";
    } catch (const std::system_error& e) {  // the writer's or the scan's threads, descriptors
        result.m_status = CSaveResult::Status::outOfResources;
        result.m_strMessage = ResourceErrorText(e);
    } catch (const CCancelledException&) {
        result.m_status = CSaveResult::Status::cancelled;
    }
    file.reset();  // removes the temporary after a failure
    if (timerRunning && pObserver)
        pObserver->OnProgressStopped();
    // The tree is released here on the worker, after the writer and the file that worked from it
    // are gone.
    root.reset();
    return result;
}

void CSaveJob::Hash(const CFolderInfo& root, const std::string& target, ISaveJobObserver* pObserver,
                    const std::atomic<bool>& cancel, CProgressCounters& progress, CSaveResult& result,
                    CCatalogExtras& extras)
{
    // Runs on the worker between scan and completion, with a thread count separate from the
    // scan's. Files that could not be hashed go into the result's hash report, and the hashes into
    // extras, which Work later passes to Complete.
    m_nPhase.store(Phase::PHASE_HASHING, std::memory_order_relaxed);
    if (pObserver)
        pObserver->OnStateText("Hashing");
    CHashOptions options;
    options.m_pCancel = &cancel;
    options.m_pProgress = &progress;
    options.m_nThreads = m_hash.m_nThreads;
    extras.m_hashes = HashContents(root, target, &result.m_hashReport, &options);
}

bool FormatProgress(CSaveJob::Phase phase, const CProgressCounters& progress, std::string& folders, std::string& files)
{
    // Two 64-bit numbers of up to 20 characters, the separator and the terminator take 44 bytes,
    // so neither form is cut.
    char buffer[64];
    switch (phase) {
    case CSaveJob::Phase::PHASE_READING:
        std::snprintf(buffer, sizeof buffer, "%lld", (long long)ReadCounter(progress.m_scannedFiles));
        files = buffer;
        std::snprintf(buffer, sizeof buffer, "%lld", (long long)ReadCounter(progress.m_scannedFolders));
        folders = buffer;
        return true;
    case CSaveJob::Phase::PHASE_SAVING:
        // The writer works alongside the scan, so the stored count may be well above zero when
        // this phase begins. The scanned counts no longer grow and serve as totals.
        std::snprintf(buffer, sizeof buffer, "%lld / %lld", (long long)ReadCounter(progress.m_storedFiles),
                      (long long)ReadCounter(progress.m_scannedFiles));
        files = buffer;
        std::snprintf(buffer, sizeof buffer, "%lld / %lld", (long long)ReadCounter(progress.m_storedFolders),
                      (long long)ReadCounter(progress.m_scannedFolders));
        folders = buffer;
        return true;
    default:
        // Both strings are left untouched, so the caller must test the result before showing them.
        return false;
    }
}

namespace {
// 1234567890 → "1.2 GB": bytes in the largest unit that keeps a digit before the point.
std::string ByteText(double bytes)
{
    const char* const units[] = {"B", "KB", "MB", "GB", "TB", "PB"};
    size_t unit = 0;
    // 1234567890 is divided three times to 1.23, giving "1.2 GB", while 850000000 stops at "850
    // MB" without a decimal. The second test ends the loop at PB, so larger values just get more
    // digits.
    while (bytes >= 1000 && unit + 1 < std::size(units)) {
        bytes /= 1000;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 || bytes >= 100 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
    return text;
}

// "0:12", "12:34", "1:02:03", as the progress dialog writes elapsed times.
std::string DurationText(int64_t seconds)
{
    char text[32];
    // The hours appear only from 3600 on: 754 gives "12:34" and 3723 gives "1:02:03".
    if (seconds < 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld", (long long)(seconds / 60), (long long)(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", (long long)(seconds / 3600),
                      (long long)(seconds / 60 % 60), (long long)(seconds % 60));
    return text;
}
}  // namespace

CHashProgressText FormatHashProgress(const CProgressCounters& progress, int64_t elapsedMs)
{
    CHashProgressText text;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%lld / %lld", (long long)ReadCounter(progress.m_hashedFiles),
                  (long long)ReadCounter(progress.m_filesToHash));
    text.m_strFiles = buffer;
    const int64_t done = ReadCounter(progress.m_hashedBytes);
    const int64_t all = ReadCounter(progress.m_bytesToHash);
    text.m_strBytes = ByteText(double(done)) + " / " + ByteText(double(all));
    // An average since the phase began, not a recent rate. With 1.5 GB done of 4.5 GB after 2000
    // ms it is 750 MB per second, and the remaining 3 GB give "残り 0:04".
    const double perSecond = elapsedMs > 0 ? double(done) * 1000.0 / double(elapsedMs) : 0.0;
    text.m_strPerSecond = "毎秒 " + ByteText(perSecond);
    // Without a rate the division has no meaning, and if more is done than the total says the time
    // would be negative; in both cases the time left stays empty and the combined text is the rate
    // alone.
    if (perSecond > 0 && all >= done)
        text.m_strLeft = "残り " + DurationText(std::llround(double(all - done) / perSecond));
    text.m_strRate = text.m_strLeft.empty() ? text.m_strPerSecond : text.m_strPerSecond + "、" + text.m_strLeft;
    return text;
}
