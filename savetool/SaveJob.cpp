#include "SaveJob.h"

#include "Archive.h"
#include "ArchiveException.h"
#include "AtomicFile.h"
#include "FolderInfo.h"
#include "ProgressCounters.h"
#include "TargetCheck.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <new>

std::string RemoveTrailingSlash(std::string path)
{
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

CSaveJob::CSaveJob(std::string target, std::string saveTo)
    : m_strTarget(std::move(target)), m_strSaveTo(std::move(saveTo))
{
}

CSaveResult CSaveJob::Run(ISaveJobObserver* pObserver)
{
    CSaveResult result;
    const std::string target = RemoveTrailingSlash(m_strTarget);
    auto root = std::make_unique<CFolderInfo>();
    for (auto* counter : {&m_progress.m_scannedFolders, &m_progress.m_scannedFiles, &m_progress.m_storedFolders,
                          &m_progress.m_storedFiles})
        SetCounter(*counter, 0);

    std::unique_ptr<CAtomicFile> file;
    try {
        file = std::make_unique<CAtomicFile>(m_strSaveTo);
    } catch (const CFileException& e) {
        result.m_status = CSaveResult::cannotCreate;
        result.m_strMessage = e.what();  // "Failed to open file:" with the path and the reason
        return result;
    }

    bool timerRunning = false;
    try {
        CArchive ar(file->Descriptor(), CArchive::store, m_strSaveTo);
        ar.m_pStopRequest = &m_bCancel;  // stops the writing phase at the next flush
        ar.m_pProgress = &m_progress;
        m_nPhase.store(PHASE_READING, std::memory_order_relaxed);
        if (pObserver)
            pObserver->OnStateText("Reading folders");
        timerRunning = true;

        // The temporary lies inside the target when the catalog is saved into the folder
        // it describes; it is not part of what is being catalogued.
        CScanOptions options;
        options.m_pCancel = &m_bCancel;
        options.m_pProgress = &m_progress;
        struct stat st;
        if (fstat(file->Descriptor(), &st) == 0) {
            options.m_bSkip = true;
            options.m_skipDevice = st.st_dev;
            options.m_skipInode = st.st_ino;
        }
        ScanFolder(*root, target, &result.m_report, &options);
        if (result.m_report.m_nRootError != 0) {
            result.m_status = CSaveResult::cannotReadTarget;
            result.m_strMessage = UnreadableTargetText(target, result.m_report.m_nRootError);
            file.reset();  // nothing is committed
            if (pObserver)
                pObserver->OnProgressStopped();
            return result;
        }

        m_nPhase.store(PHASE_SAVING, std::memory_order_relaxed);
        if (pObserver)
            pObserver->OnStateText("Saving");
        result.m_totals.m_folderTotal = result.m_report.m_folders;
        result.m_totals.m_fileTotal = result.m_report.m_files;
        StoreStructure(ar, result.m_totals, *root);
        ar.Flush();
        file->Commit();
    } catch (const CFileException& e) {
        result.m_status = CSaveResult::writeError;
        result.m_strMessage = e.what();
    } catch (const std::bad_alloc&) {
        result.m_status = CSaveResult::outOfMemory;
        result.m_strMessage = "メモリが足りません";
    } catch (const CCancelledException&) {
        result.m_status = CSaveResult::cancelled;
    }
    file.reset();  // removes the temporary after a failure
    if (timerRunning && pObserver)
        pObserver->OnProgressStopped();
    root.reset();
    return result;
}

bool FormatProgress(int phase, const CProgressCounters& progress, std::string& folders, std::string& files)
{
    char buffer[64];
    switch (phase) {
    case CSaveJob::PHASE_READING:
        std::snprintf(buffer, sizeof buffer, "%lld", (long long)ReadCounter(progress.m_scannedFiles));
        files = buffer;
        std::snprintf(buffer, sizeof buffer, "%lld", (long long)ReadCounter(progress.m_scannedFolders));
        folders = buffer;
        return true;
    case CSaveJob::PHASE_SAVING:
        std::snprintf(buffer, sizeof buffer, "%lld / %lld", (long long)ReadCounter(progress.m_storedFiles),
                      (long long)ReadCounter(progress.m_scannedFiles));
        files = buffer;
        std::snprintf(buffer, sizeof buffer, "%lld / %lld", (long long)ReadCounter(progress.m_storedFolders),
                      (long long)ReadCounter(progress.m_scannedFolders));
        folders = buffer;
        return true;
    default:
        return false;
    }
}
