// The save job: what it publishes while it runs, and that a failed or stopped save never
// replaces an earlier catalog nor reports success.

#include "SaveJob.h"

#include "ArchiveException.h"
#include "CatalogReader.h"
#include "FolderInfo.h"
#include "ProgressCounters.h"
#include "RunProgram.h"
#include "CatalogFormat.h"
#include "SyntheticTree.h"
#include "TempDir.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Runs the save job over small temporary trees and checks what it publishes, the catalog it writes
// and what is left after a cancel or a full disk. Observers get the state texts while Run is in
// progress, so a test can record them or cancel at an exact phase. The threaded test instead calls
// Start, polls the counters and fetches the end with TakeResult. Where a save must not succeed, a
// file is planted at the result path beforehand; its bytes are compared afterwards and its folder
// is listed, so that a leftover temporary shows as an extra entry.
class CRecordingObserver : public ISaveJobObserver {
public:
    void OnStateText(const char* text) override { m_events.push_back(text); }
    void OnProgressStopped() override { m_events.push_back("stopped"); }
    std::vector<std::string> m_events;
};

TEST(SaveJob, SavesTheTreeWithHeaderEqualToTheFinalCounters)
{
    CTempDir dir;
    CTreeShape shape;
    shape.m_entries = 500;
    MakeSyntheticFolder(dir / "t", shape);
    // The target is given with a trailing slash, so this save also covers that spelling of a
    // folder.
    CSaveJob job(dir / "t/", dir / "out.qdx");
    CRecordingObserver observer;
    const CSaveResult result = job.Run(&observer);
    ASSERT_TRUE(result.Succeeded()) << result.m_strMessage;
    // Comparing the whole list pins the order and the number of calls: OnProgressStopped comes
    // once, after the last state text.
    EXPECT_EQ(observer.m_events, (std::vector<std::string>{"Reading folders", "Saving", "stopped"}));
    // The phase stays at saving once Run has returned, so GetPhase alone does not tell that a job
    // is over.
    EXPECT_EQ(job.GetPhase(), CSaveJob::Phase::PHASE_SAVING);

    const CCatalogLoad load = LoadCatalog(dir / "out.qdx");
    // Has to be an ASSERT, since the next line dereferences the root.
    ASSERT_NE(load.m_pRoot, nullptr);
    const CFolderInfo& root = *load.m_pRoot;
    const CCatalogHeader header = load.m_header;
    const CProgressCounters& progress = job.GetProgress();
    // The same totals are taken from the scan counters, the stored counters, the header and the
    // loaded tree; an entry scanned but not written would make them differ.
    EXPECT_EQ(header.m_folderTotal, ReadCounter(progress.m_scannedFolders));
    EXPECT_EQ(header.m_fileTotal, ReadCounter(progress.m_scannedFiles));
    EXPECT_EQ(ReadCounter(progress.m_storedFolders), header.m_folderTotal);
    EXPECT_EQ(ReadCounter(progress.m_storedFiles), header.m_fileTotal);
    // Folders and files together are the 500 entries asked for above, so a single entry lost or
    // counted twice breaks the sum.
    EXPECT_EQ(header.m_folderTotal + header.m_fileTotal, 500);
    EXPECT_EQ(root.m_folderCount, header.m_folderTotal);
    EXPECT_EQ(root.m_fileCount, header.m_fileTotal);  // summed over the tree when loaded

    std::string folders, files;
    ASSERT_TRUE(FormatProgress(CSaveJob::Phase::PHASE_SAVING, progress, folders, files));
    EXPECT_EQ(folders, std::to_string(header.m_folderTotal) + " / " + std::to_string(header.m_folderTotal));
    EXPECT_EQ(files, std::to_string(header.m_fileTotal) + " / " + std::to_string(header.m_fileTotal));
}

TEST(SaveJob, ProgressTextsByPhase)
{
    CProgressCounters progress;
    // FormatProgress needs only a phase and the counters, so plain values stand in for a running
    // job.
    progress.m_scannedFolders = 12;
    progress.m_scannedFiles = 3456;
    progress.m_storedFolders = 7;
    progress.m_storedFiles = 89;
    std::string folders = "unchanged", files = "unchanged";
    // While reading, the total is not known yet, so the text is the bare count.
    ASSERT_TRUE(FormatProgress(CSaveJob::Phase::PHASE_READING, progress, folders, files));
    EXPECT_EQ(folders, "12");
    EXPECT_EQ(files, "3456");
    // When saving, the finished scan supplies the totals: 7 stored of 12 scanned folders gives "7
    // / 12".
    ASSERT_TRUE(FormatProgress(CSaveJob::Phase::PHASE_SAVING, progress, folders, files));
    EXPECT_EQ(folders, "7 / 12");
    EXPECT_EQ(files, "89 / 3456");
    folders = files = "unchanged";
    // For this phase value the function returns false and must leave both strings untouched;
    // joining them checks the two at once.
    EXPECT_FALSE(FormatProgress(CSaveJob::Phase(2), progress, folders, files));
    EXPECT_EQ(folders + files, "unchangedunchanged");
}

TEST(SaveJob, CatalogSavedInsideItsOwnTargetDoesNotListItsTemporary)
{
    CTempDir dir;
    WriteFileBytes(dir / "data.txt", "x");
    // The result lies in the very folder that is scanned, so a temporary made there too early
    // would turn up in the listing.
    CSaveJob job(dir.Path(), dir / "self.qdx");
    ASSERT_TRUE(job.Run(nullptr).Succeeded());
    const CCatalogLoad load = LoadCatalog(dir / "self.qdx");
    ASSERT_NE(load.m_pRoot, nullptr);
    // One file means that neither a temporary nor self.qdx itself got into the catalog.
    ASSERT_EQ(load.m_pRoot->m_files.size(), 1u);
    EXPECT_EQ(load.m_pRoot->m_files[0].m_findData.cFileName(), u"data.txt");
}

TEST(SaveJob, CancelledJobLeavesTheEarlierFileAndNoTemporary)
{
    CTempDir dir;
    ::mkdir((dir / "t").c_str(), 0755);
    WriteFileBytes(dir / "out.qdx", "earlier catalog");
    CSaveJob job(dir / "t", dir / "out.qdx");
    // The observer keeps a reference to the job, so the job has to be declared first. Cancel is
    // called from inside the callback, while the job is still in progress.
    class CCancelAtOnce : public ISaveJobObserver {
    public:
        explicit CCancelAtOnce(CSaveJob& job) : m_job(job) {}
        void OnStateText(const char*) override { m_job.Cancel(); }  // before the first folder
        void OnProgressStopped() override {}
        CSaveJob& m_job;
    } observer(job);
    const CSaveResult result = job.Run(&observer);
    EXPECT_EQ(result.m_status, CSaveResult::Status::cancelled);
    EXPECT_EQ(ReadFileBytes(dir / "out.qdx"), "earlier catalog");
    // The two entries are t and out.qdx; a third would be a temporary left behind.
    EXPECT_EQ(SortedEntries(dir.Path()).size(), 2u);
}

// Stopped while workers read folders ahead: the job ends cancelled, the earlier catalog
// stays and no temporary is left.
TEST(SaveJob, CancelWhileReadingWithThreadsLeavesTheEarlierFile)
{
    CTempDir dir;
    CTreeShape shape;
    // With two files to a folder, 3000 entries come to roughly 1000 folders, so a cancel after
    // about 20 falls early in the scan.
    shape.m_entries = 3000;
    shape.m_filesPerFolder = 2;
    MakeSyntheticFolder(dir / "t", shape);
    WriteFileBytes(dir / "out.qdx", "earlier catalog");
    CSaveJob job(dir / "t", dir / "out.qdx", 4);
    // Start is used instead of Run because this thread has to watch the counters while the job
    // works.
    job.Start(nullptr);
    // The check of the phase ends the wait if the scan is over before 20 folders are seen; the
    // count alone could then spin forever.
    while (ReadCounter(job.GetProgress().m_scannedFolders) < 20 && job.GetPhase() == CSaveJob::Phase::PHASE_READING)
        std::this_thread::yield();
    job.Cancel();
    // Nothing else waits for the job here, so the file checks below rely on TakeResult not
    // returning before the job has ended.
    const CSaveResult result = job.TakeResult();
    EXPECT_EQ(result.m_status, CSaveResult::Status::cancelled);
    EXPECT_EQ(ReadFileBytes(dir / "out.qdx"), "earlier catalog");
    EXPECT_EQ(SortedEntries(dir.Path()).size(), 2u);
}

// Stopped while writing: the half-written temporary goes, the earlier catalog stays.
TEST(SaveJob, CancelWhileSavingLeavesTheEarlierFile)
{
    class CCancelOnSaving : public ISaveJobObserver {
    public:
        explicit CCancelOnSaving(CSaveJob& job) : m_job(job) {}
        void OnStateText(const char* text) override
        {
            // Converted to a string so that the characters are compared; == on two char pointers
            // would compare addresses.
            if (std::string(text) == "Saving")
                m_job.Cancel();
        }
        void OnProgressStopped() override {}
        CSaveJob& m_job;
    };
    CTempDir dir;
    CTreeShape shape;
    shape.m_entries = 300;
    MakeSyntheticFolder(dir / "t", shape);
    WriteFileBytes(dir / "out.qdx", "earlier catalog");
    CSaveJob job(dir / "t", dir / "out.qdx");
    CCancelOnSaving observer(job);
    EXPECT_EQ(job.Run(&observer).m_status, CSaveResult::Status::cancelled);
    EXPECT_EQ(ReadFileBytes(dir / "out.qdx"), "earlier catalog");
    EXPECT_EQ(SortedEntries(dir.Path()).size(), 2u);
}

TEST(SaveJob, TrailingSlashIsDroppedExceptForTheRoot)
{
    EXPECT_EQ(RemoveTrailingSlash("/data/"), "/data");
    EXPECT_EQ(RemoveTrailingSlash("/data"), "/data");
    // Dropping the slash here would leave an empty path, which no longer names the root.
    EXPECT_EQ(RemoveTrailingSlash("/"), "/");
    EXPECT_EQ(RemoveTrailingSlash("rel/"), "rel");
}

// A full disk while writing: the run fails with the system's reason, the earlier catalog
// stays byte for byte, no temporary is left, and "完了しました" never appears.
TEST(SaveJob, FullDiskKeepsTheEarlierCatalog)
{
    CTempDir dir;
    const std::string disk = dir / "disk";
    // Declared after dir, so it is destroyed before the temporary folder that holds its mount
    // point.
    const CSmallDisk mounted(disk, "64k");
    if (!mounted.Mounted())
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";

    CTreeShape shape;
    shape.m_entries = 3000;  // about 250 kB of catalog
    // The tree is made outside the small disk, so that only the catalog competes for its space.
    MakeSyntheticFolder(dir / "t", shape);
    // Of the 65536 bytes of the disk these take 20000, which leaves at most about 45 kB for a new
    // catalog of about 250 kB: the write has to fail partway.
    const std::string earlier(20000, 'E');
    WriteFileBytes(disk + "/out.qdx", earlier);

    // Runs the real program, since the exit status and the text on standard error are part of what
    // is checked.
    const CProgramRun run = RunProgram(BRINDLET_PATH, {"/target", dir / "t", "/saveto", disk + "/out.qdx"});
    EXPECT_EQ(run.m_nExit, 1);
    EXPECT_NE(run.m_strErr.find("Failed to write file:" + disk + "/out.qdx"), std::string::npos) << run.m_strErr;
    EXPECT_NE(run.m_strErr.find("(ディスクの空き容量が足りません)"), std::string::npos) << run.m_strErr;
    EXPECT_EQ(run.m_strOut.find("完了しました"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(disk + "/out.qdx"), earlier);
    // Lists the small disk and not dir, because the result and anything left beside it would be
    // there.
    EXPECT_EQ(SortedEntries(disk), std::vector<std::string>{"out.qdx"});
}

}  // namespace
