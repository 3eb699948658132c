// Scanning real folders: counts and totals, every record against what lstat says, and the
// catalog written during the scan against the one stored from the finished tree.

#include "FileNodes.h"
#include "ScanFolder.h"

#include "ArchiveException.h"
#include "FolderInfo.h"
#include "NameCodec.h"
#include "ProgressCounters.h"
#include "CatalogWriter.h"
#include "SyntheticTree.h"
#include "TempDir.h"
#include "TreeBytes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

const CFolderInfo& Child(const CFolderInfo& f, std::u16string_view name)
{
    for (const auto& c : f.m_subFolders)
        if (c->m_findData.cFileName() == name)
            return *c;
    throw std::runtime_error("no such child");
}

TEST(ScanFolder, CountsAndTotals)
{
    CTempDir dir;
    MakeDir(dir / "A");
    MakeDir(dir / "B");
    MakeDir(dir / "A/C");
    MakeFile(dir / "A/one", 10);
    MakeFile(dir / "A/two", 20);
    CFolderInfo root;
    CScanReport report;
    CProgressCounters progress;
    CScanOptions options;
    options.m_pProgress = &progress;
    EXPECT_EQ(ScanFolder(root, dir.Path(), &report, &options), 30);

    EXPECT_EQ(root.m_folderCount, 3);
    EXPECT_EQ(root.m_fileCount, 0);
    EXPECT_EQ(root.m_totalSize, 30);
    EXPECT_EQ(root.m_findData.nFileSizeLow, 30u);
    EXPECT_EQ(root.m_findData.nFileSizeHigh, 0u);
    const CFolderInfo& a = Child(root, u"A");
    EXPECT_EQ(a.m_folderCount, 1);
    EXPECT_EQ(a.m_fileCount, 2);
    EXPECT_EQ(a.m_totalSize, 30);
    EXPECT_EQ(a.m_findData.nFileSizeLow, 30u);
    EXPECT_EQ(a.m_parent, &root);
    const CFolderInfo& b = Child(root, u"B");
    EXPECT_EQ(b.m_folderCount + b.m_fileCount + b.m_totalSize, 0);
    EXPECT_TRUE(b.m_subFolders.empty() && b.m_files.empty());
    EXPECT_EQ(b.m_findData.nFileSizeLow, 0u);
    EXPECT_EQ(Child(a, u"C").GetFullPath(), u"\\A\\C");
    EXPECT_EQ(report.m_folders, 3);  // the header's totals
    EXPECT_EQ(report.m_files, 2);
    EXPECT_EQ(ReadCounter(progress.m_scannedFolders), 3);  // what the progress display showed
    EXPECT_EQ(ReadCounter(progress.m_scannedFiles), 2);
}

TEST(ScanFolder, MissingFolderGivesAnEmptyRecordAndTheReason)
{
    CTempDir dir;
    CFolderInfo root;
    CScanReport report;
    EXPECT_EQ(ScanFolder(root, dir / "missing", &report), 0);
    EXPECT_TRUE(root.m_subFolders.empty() && root.m_files.empty());
    EXPECT_EQ(report.m_nRootError, ENOENT);  // the caller decides; nothing below it was unreadable
    EXPECT_EQ(report.m_unreadableFolders, 0);
}

TEST(ScanFolder, CancelStopsTheScan)
{
    CTempDir dir;
    MakeDir(dir / "A");
    std::atomic<bool> cancel{true};
    CScanOptions options;
    options.m_pCancel = &cancel;
    CFolderInfo root;
    EXPECT_THROW(ScanFolder(root, dir.Path(), nullptr, &options), CCancelledException);
}

// A chain deeper than any path the system would take whole, then a sibling folder after
// it: the scan climbs back out of the chain and still lists the sibling.
TEST(ScanFolder, DeepChainThenSibling)
{
    CTempDir dir;
    const std::string segment(40, 'd');
    const int depth = 150;  // 150 * 41 bytes: beyond PATH_MAX
    MakeDir(dir / "chain");
    int fd = ::open((dir / "chain").c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < depth; ++i) {
        if (i == 100) {  // a side branch deep down, reached again after the chain below it
            ASSERT_EQ(::mkdirat(fd, "side", 0755), 0);
            const int side = ::openat(fd, "side/s.txt", O_WRONLY | O_CREAT, 0644);
            ASSERT_EQ(::write(side, "12345", 5), 5);
            ::close(side);
        }
        ASSERT_EQ(::mkdirat(fd, segment.c_str(), 0755), 0);
        const int next = ::openat(fd, segment.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    const int leaf = ::openat(fd, "leaf.txt", O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(::write(leaf, "abc", 3), 3);
    ::close(leaf);
    ::close(fd);
    MakeDir(dir / "sibling");
    MakeFile(dir / "sibling/s.txt", 4);

    CFolderInfo root;
    EXPECT_EQ(ScanFolder(root, dir.Path()), 12);
    EXPECT_EQ(root.m_folderCount, depth + 3);
    const CFolderInfo* f = &Child(root, u"chain");
    for (int i = 0; i < depth; ++i) {
        if (i == 100) {
            ASSERT_EQ(Child(*f, u"side").m_files.size(), 1u);
            EXPECT_EQ(Child(*f, u"side").m_totalSize, 5);
        }
        f = &Child(*f, std::u16string(40, u'd'));
    }
    ASSERT_EQ(f->m_files.size(), 1u);
    EXPECT_EQ(f->m_files[0].m_findData.cFileName(), u"leaf.txt");
    ASSERT_EQ(Child(root, u"sibling").m_files.size(), 1u);
}

// The design's mapping of lstat onto the record, written out independently of the scanner.
uint32_t ExpectedAttributes(const struct stat& st, const std::string& name)
{
    uint32_t a = 0;
    if (S_ISDIR(st.st_mode))
        a |= 0x10;
    if (S_ISLNK(st.st_mode))
        a |= 0x400;
    if (name[0] == '.')
        a |= 0x02;
    if (!(st.st_mode & S_IWUSR))
        a |= 0x01;
    return a ? a : 0x80;
}

uint64_t ExpectedTime(const struct timespec& t)
{
    return uint64_t(t.tv_sec + 11644473600) * 10000000u + uint64_t(t.tv_nsec) / 100;
}

// Compares the records of one folder with lstat of its entries, in readdir order, and
// returns the entries checked.
int CheckFolder(const CFolderInfo& folder, const std::string& path)
{
    std::vector<std::string> names;
    DIR* d = ::opendir(path.c_str());
    while (dirent* e = ::readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            names.push_back(e->d_name);
    ::closedir(d);

    size_t nextFile = 0, nextFolder = 0;
    int checked = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(path + "/" + name);
        struct stat st;
        EXPECT_EQ(::lstat((path + "/" + name).c_str(), &st), 0);
        const bool isDir = S_ISDIR(st.st_mode);
        const CFileInfo* record = nullptr;
        if (isDir) {
            if (nextFolder >= folder.m_subFolders.size())
                return ADD_FAILURE() << "folder missing", checked;
            record = folder.m_subFolders[nextFolder++].get();
        } else {
            if (nextFile >= folder.m_files.size())
                return ADD_FAILURE() << "file missing", checked;
            record = &folder.m_files[nextFile++];
        }
        const WIN32_FIND_DATAW& fd = record->m_findData;
        EXPECT_EQ(fd.cFileName(), DecodeNativeName(name));
        EXPECT_EQ(fd.cAlternateFileName(), u"");
        EXPECT_EQ(fd.dwFileAttributes, ExpectedAttributes(st, name));
        EXPECT_EQ(fd.ftLastWriteTime.Value(), ExpectedTime(st.st_mtim));
        EXPECT_EQ(fd.ftLastAccessTime.Value(), ExpectedTime(st.st_atim));
        EXPECT_NE(fd.ftCreationTime.Value(), 0u);
        EXPECT_EQ(fd.dwReserved0 | fd.dwReserved1, 0u);
        if (!isDir) {
            EXPECT_EQ(fd.FileSize(), uint64_t(st.st_size));
        }
        ++checked;
        if (isDir)
            checked += CheckFolder(static_cast<const CFolderInfo&>(*record), path + "/" + name);
    }
    EXPECT_EQ(nextFile, folder.m_files.size());
    EXPECT_EQ(nextFolder, folder.m_subFolders.size());
    return checked;
}

void ListEverything(const std::string& path)
{
    DIR* d = ::opendir(path.c_str());
    ASSERT_NE(d, nullptr) << path;
    std::vector<std::string> folders;
    while (dirent* e = ::readdir(d))
        if (e->d_type == DT_DIR && std::string(e->d_name) != "." && std::string(e->d_name) != "..")
            folders.push_back(path + "/" + e->d_name);
    ::closedir(d);
    for (const auto& f : folders)
        ListEverything(f);
}

TEST(ScanFolder, RecordsMatchLstatOnAnAwkwardTree)
{
    CTempDir dir;
    const std::string t = dir / "t";
    MakeDir(t);
    MakeDir(t + "/sub");
    MakeDir(t + "/empty");
    MakeDir(t + "/日本語フォルダ");
    MakeFile(t + "/日本語フォルダ/写真.jpg", 1234);
    MakeFile(t + "/.hidden", 1);
    MakeFile(t + "/sub/inner.txt", 2);
    ASSERT_EQ(::symlink("sub", (t + "/link_to_folder").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (t + "/dangling").c_str()), 0);
    MakeFile(t + "/sparse.bin", off_t(5) << 30);  // 5 GiB, no blocks
    MakeFile(t + "/readonly.txt", 3);
    ASSERT_EQ(::chmod((t + "/readonly.txt").c_str(), 0444), 0);
    MakeFile(t + "/line\nbreak", 4);
    MakeFile(t + "/bad\xff\xfe", 5);
    // Folders whose fields a one-thread scan reads through the descriptor it lists them
    // with, not by name: hidden, read-only, and written long ago.
    MakeDir(t + "/.hidden_folder");
    MakeDir(t + "/readonly_folder");
    ASSERT_EQ(::chmod((t + "/readonly_folder").c_str(), 0555), 0);
    const struct timespec longAgo[2] = {{0, UTIME_OMIT}, {978307200, 123456700}};  // 2001-01-01
    ASSERT_EQ(::utimensat(AT_FDCWD, (t + "/empty").c_str(), longAgo, 0), 0);
    // Listing every folder once first settles the access times that reading a folder
    // changes, so the scan and the comparison see the same ones.
    ListEverything(t);

    CFolderInfo root;
    CScanReport report;
    const int64_t total = ScanFolder(root, t, &report);
    EXPECT_EQ(total, (int64_t(5) << 30) + 1234 + 1 + 2 + 3 + 4 + 5 + 3 + 7);  // two link targets' lengths
    EXPECT_EQ(CheckFolder(root, t), 14);
    EXPECT_EQ(report.m_changedNames, 1);
    EXPECT_EQ(report.m_unreadableFolders, 0);
    EXPECT_EQ(report.m_folders, root.m_folderCount);
    EXPECT_EQ(root.m_folderCount, 5);
    EXPECT_EQ(report.m_files, 9);
    EXPECT_EQ(root.m_findData.nFileSizeHigh, 1u);  // 5 GiB and change

    const auto& files = root.m_files;
    auto find = [&](std::u16string_view name) -> const WIN32_FIND_DATAW& {
        for (const auto& f : files)
            if (f.m_findData.cFileName() == name)
                return f.m_findData;
        throw std::runtime_error("missing");
    };
    EXPECT_EQ(find(u"link_to_folder").dwFileAttributes, 0x400u);  // recorded, never followed
    EXPECT_EQ(find(u"dangling").dwFileAttributes, 0x400u);
    EXPECT_EQ(find(u".hidden").dwFileAttributes, 0x02u);
    EXPECT_EQ(find(u"readonly.txt").dwFileAttributes, 0x01u);
    EXPECT_EQ(find(u"line\u240Abreak").FileSize(), 4u);
    EXPECT_EQ(EncodeNativeName(find(u"bad\xDCFF\xDCFE").cFileName()), "bad\xff\xfe");
}

// One scan with a thread count: the catalog's bytes, the report and the final counters.
struct CScanOutcome {
    std::string m_catalog;
    CScanReport m_report;
    int64_t m_progressFolders = 0;
    int64_t m_progressFiles = 0;
};

// Also writes the catalog while scanning, as a save does, through a buffer small enough
// that most heads are filled in after their place has gone to the file, and checks that
// this gives the bytes of the finished tree.
CScanOutcome ScanWithThreads(const std::string& path, int threads)
{
    CScanOutcome outcome;
    CFolderInfo root;
    CProgressCounters progress;
    const int fd = ::memfd_create("streamed", MFD_CLOEXEC);
    CProgressCounters stored;
    CCatalogWriter writer(fd, "streamed", nullptr, &stored, 64);
    CScanOptions options;
    options.m_pProgress = &progress;
    options.m_nThreads = threads;
    options.m_pListener = &writer;
    ScanFolder(root, path, &outcome.m_report, &options);
    CCatalogHeader header;
    header.m_folderTotal = outcome.m_report.m_folders;
    header.m_fileTotal = outcome.m_report.m_files;
    outcome.m_catalog = StoreToBytes(root, header);
    outcome.m_progressFolders = ReadCounter(progress.m_scannedFolders);
    outcome.m_progressFiles = ReadCounter(progress.m_scannedFiles);

    writer.Complete(header);
    std::string streamed(size_t(::lseek(fd, 0, SEEK_END)), '\0');
    EXPECT_EQ(::pread(fd, streamed.data(), streamed.size(), 0), ssize_t(streamed.size()));
    ::close(fd);
    EXPECT_TRUE(streamed == outcome.m_catalog) << "the catalog written during the scan differs";
    EXPECT_EQ(ReadCounter(stored.m_storedFolders), header.m_folderTotal);
    EXPECT_EQ(ReadCounter(stored.m_storedFiles), header.m_fileTotal);
    return outcome;
}

void ExpectSameOutcome(const CScanOutcome& one, const CScanOutcome& many)
{
    EXPECT_TRUE(one.m_catalog == many.m_catalog) << "the catalogs differ";
    EXPECT_EQ(one.m_report.m_folders, many.m_report.m_folders);
    EXPECT_EQ(one.m_report.m_files, many.m_report.m_files);
    EXPECT_EQ(one.m_report.m_unreadableFolders, many.m_report.m_unreadableFolders);
    EXPECT_EQ(one.m_report.m_changedNames, many.m_report.m_changedNames);
    EXPECT_EQ(one.m_report.m_nRootError, many.m_report.m_nRootError);
    ASSERT_EQ(one.m_report.m_problems.size(), many.m_report.m_problems.size());
    for (size_t i = 0; i < one.m_report.m_problems.size(); ++i) {
        EXPECT_EQ(one.m_report.m_problems[i].m_kind, many.m_report.m_problems[i].m_kind);
        EXPECT_EQ(one.m_report.m_problems[i].m_strPath, many.m_report.m_problems[i].m_strPath);
        EXPECT_EQ(one.m_report.m_problems[i].m_nErrno, many.m_report.m_problems[i].m_nErrno);
    }
    EXPECT_EQ(many.m_progressFolders, many.m_report.m_folders);
    EXPECT_EQ(many.m_progressFiles, many.m_report.m_files);
}

// A generated tree plus what stresses reading ahead: a folder wider than the listings kept
// ahead, a chain deeper than the folders kept open with side branches on the way, and
// names that the catalog stores changed.
void MakeAwkwardBigTree(const std::string& path)
{
    CTreeShape shape;
    shape.m_entries = 2500;
    shape.m_filesPerFolder = 7;
    shape.m_subFoldersPerFolder = 4;
    MakeSyntheticFolder(path, shape);
    MakeDir(path + "/wide");
    for (int i = 0; i < 300; ++i) {
        const std::string folder = path + "/wide/w" + std::to_string(i);
        MakeDir(folder);
        if (i % 3 == 0)
            MakeFile(folder + "/f", i);
        if (i % 50 == 0)
            MakeDir(folder + "/inner");
    }
    std::string deep = path + "/deep";
    MakeDir(deep);
    for (int i = 0; i < 120; ++i) {
        deep += "/d" + std::to_string(i);
        MakeDir(deep);
        if (i % 10 == 0) {
            MakeDir(deep + "/side");
            MakeFile(deep + "/side/s", i);
            MakeFile(deep + "/line\nbreak", 1);
        }
    }
    MakeFile(path + "/after", 3);
    ListEverything(path);  // settles the folders' access times before the scans compare them
}

TEST(ScanFolder, AnyNumberOfThreadsGivesTheSameCatalogAndReport)
{
    CTempDir dir;
    const std::string t = dir / "t";
    MakeAwkwardBigTree(t);
    const CScanOutcome one = ScanWithThreads(t, 1);
    EXPECT_GT(one.m_report.m_folders, 1000);
    EXPECT_EQ(one.m_report.m_changedNames, 12);
    for (int threads : {2, 8}) {
        SCOPED_TRACE(threads);
        ExpectSameOutcome(one, ScanWithThreads(t, threads));
    }
}

// Branches along a chain whose paths grow far beyond what the system takes whole: the
// parts handed on deep down cannot be opened by path, and still every thread count gives
// the one-thread catalog.
TEST(ScanFolder, AnyNumberOfThreadsGivesTheSameCatalogOfABranchingDeepChain)
{
    CTempDir dir;
    const std::string t = dir / "t";
    MakeDir(t);
    const std::string segment(40, 'd');
    int fd = ::open(t.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < 150; ++i) {
        if (i % 10 == 0) {
            for (const char* branch : {"a", "b", "c"}) {
                ASSERT_EQ(::mkdirat(fd, branch, 0755), 0);
                for (const char* inner : {"a/x", "a/y", "b/x", "c/x"}) {
                    if (inner[0] == branch[0]) {
                        ASSERT_EQ(::mkdirat(fd, inner, 0755), 0);
                    }
                }
            }
            const int file = ::openat(fd, "b/x/f", O_WRONLY | O_CREAT, 0644);
            ASSERT_EQ(::write(file, "12345", 5), 5);
            ::close(file);
        }
        ASSERT_EQ(::mkdirat(fd, segment.c_str(), 0755), 0);
        const int next = ::openat(fd, segment.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        ASSERT_GE(fd, 0);
    }
    ::close(fd);
    ScanWithThreads(t, 1);  // settles the folders' access times (the paths are too long to list them by)
    const CScanOutcome one = ScanWithThreads(t, 1);
    EXPECT_EQ(one.m_report.m_folders, 150 + 15 * 7);
    for (int threads : {2, 8}) {
        SCOPED_TRACE(threads);
        ExpectSameOutcome(one, ScanWithThreads(t, threads));
    }
}

TEST(ScanFolder, AnyNumberOfThreadsGivesTheSameCatalogOfARealTree)
{
    const std::string doc = "/usr/share/doc";
    struct stat st;
    if (::stat(doc.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        GTEST_SKIP() << doc << " is not there";
    ScanWithThreads(doc, 1);  // settles access times that reading folders may change
    const CScanOutcome one = ScanWithThreads(doc, 1);
    for (int threads : {2, 8}) {
        SCOPED_TRACE(threads);
        ExpectSameOutcome(one, ScanWithThreads(doc, threads));
    }
}

// Cancelled while workers read ahead: the scan ends by the exception, with every worker
// stopped (the scan has returned, so the pool is gone), and a rerun still works.
TEST(ScanFolder, CancelInTheMiddleOfAParallelScanStopsIt)
{
    CTempDir dir;
    const std::string t = dir / "t";
    CTreeShape shape;
    shape.m_entries = 3000;
    shape.m_filesPerFolder = 2;
    const int64_t made = MakeSyntheticFolder(t, shape);
    std::atomic<bool> cancel{false};
    CProgressCounters progress;
    CScanOptions options;
    options.m_pCancel = &cancel;
    options.m_pProgress = &progress;
    options.m_nThreads = 4;
    std::thread canceller([&] {
        while (ReadCounter(progress.m_scannedFolders) < 20)
            std::this_thread::yield();
        cancel = true;
    });
    CFolderInfo root;
    CScanReport report;
    EXPECT_THROW(ScanFolder(root, t, &report, &options), CCancelledException);
    canceller.join();
    EXPECT_LT(ReadCounter(progress.m_scannedFolders) + ReadCounter(progress.m_scannedFiles), made);

    cancel = false;
    CFolderInfo again;
    CScanReport full;
    ScanFolder(again, t, &full, &options);
    EXPECT_EQ(full.m_folders + full.m_files, made);
}

}  // namespace
