// A chain of folders thousands deep with side folders along it: the threads of a parallel
// scan hand parts on from every depth (by path near the top, not at all far down), and any
// number of them gives the one-thread tree and report.

#include "ScanFolder.h"

#include "FolderInfo.h"
#include "TempDir.h"
#include "TreeBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// depth levels of "d", each with a file; every seventh with two side folders holding a
// folder and a file each, which another thread can take while the chain goes on.
void MakeChain(const std::string& path, int depth)
{
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < depth; ++i) {
        const int file = ::openat(fd, "f", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(file, 0);
        ASSERT_EQ(::ftruncate(file, i), 0);
        ::close(file);
        if (i % 7 == 0) {
            for (const char* side : {"s", "s/x", "t", "t/y"})
                ASSERT_EQ(::mkdirat(fd, side, 0755), 0);
            ::close(::openat(fd, "t/g", O_WRONLY | O_CREAT, 0644));
        }
        ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        ASSERT_GE(fd, 0);
    }
    ::close(fd);
}

struct CChainScan {
    std::string m_catalog;
    CScanReport m_report;
};

CChainScan Scan(const std::string& path, int threads)
{
    CChainScan scan;
    CFolderInfo root;
    CScanOptions options;
    options.m_nThreads = threads;
    ScanFolder(root, path, &scan.m_report, &options);
    CCatalogHeader header;
    header.m_folderTotal = scan.m_report.m_folders;
    header.m_fileTotal = scan.m_report.m_files;
    scan.m_catalog = StoreToBytes(root, header);
    return scan;
}

TEST(ScanDeepChain, AnyNumberOfThreadsGivesTheOneThreadCatalog)
{
    constexpr int DEPTH = 4000;
    CTempDir dir;
    const std::string t = dir / "t";
    MakeChain(t, DEPTH);
    Scan(t, 1);  // settles the folders' access times
    const CChainScan one = Scan(t, 1);
    const int sides = (DEPTH + 6) / 7;
    EXPECT_EQ(one.m_report.m_folders, DEPTH + 4 * sides);
    EXPECT_EQ(one.m_report.m_files, DEPTH + sides);
    EXPECT_EQ(one.m_report.m_unreadableFolders, 0);
    for (int threads : {2, 4, 8}) {
        SCOPED_TRACE(threads);
        const CChainScan many = Scan(t, threads);
        EXPECT_TRUE(many.m_catalog == one.m_catalog) << "the catalog differs";
        EXPECT_EQ(many.m_report.m_folders, one.m_report.m_folders);
        EXPECT_EQ(many.m_report.m_files, one.m_report.m_files);
        EXPECT_EQ(many.m_report.m_unreadableFolders, 0);
    }
}

}  // namespace
