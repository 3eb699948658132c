// The read-ahead workers ask for the child folders of what they read, within the limit of
// listings ahead, and the accounting of that limit comes back to where it started when
// the listings are taken or withdrawn: a leak would stop the read-ahead for the rest of a
// scan, an overshoot would hold more folders open than the limit allows.

#include "ReadAheadPool.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

TEST(ReadAheadPool, WorkersAskForChildFoldersWithinTheLimit)
{
    CTempDir dir;
    ASSERT_EQ(::mkdir((dir / "a").c_str(), 0700), 0);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(::mkdir((dir / ("a/s" + std::to_string(i))).c_str(), 0700), 0);
    WriteFileBytes(dir / "a/file", "x");
    const int top = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(top, 0);

    constexpr size_t LIMIT = 4;
    CFolderListing a(std::make_shared<CSharedFolderFd>(top, true), "a");
    CReadAheadPool pool(1, CLeftOutEntry{}, nullptr, LIMIT, 64);  // goes first: no worker outlives a
    ASSERT_EQ(pool.Room(), LIMIT);
    CFolderListing* request = &a;
    pool.Request(&request, 1);
    // The worker may have read it already (and filled the room with its children).
    EXPECT_LE(pool.Room(), LIMIT - 1);
    // The lone request is the worker's; once it has read it, its children fill the room.
    for (int i = 0; i < 5000 && pool.Room() != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    pool.Wait(a);
    ASSERT_GE(a.m_fd, 0);
    std::vector<std::string> folders;  // a's folders in listing order
    for (const CFolderListing::CEntry& entry : a.m_entries)
        if (S_ISDIR(entry.m_sx.stx_mode))
            folders.push_back(a.m_names.data() + entry.m_nameOffset);
    ASSERT_EQ(folders.size(), 5u);
    ASSERT_EQ(a.m_children.size(), LIMIT - 1) << "as many as the room left, no more";
    for (size_t i = 0; i < a.m_children.size(); ++i)
        EXPECT_EQ(a.m_children[i]->m_strName, folders[i]) << "the first folders, in order";
    EXPECT_EQ(pool.Room(), 1u) << "the taken listing no longer counts; its children do";

    // One child taken (read by whoever gets there first), the others withdrawn.
    pool.Wait(*a.m_children[0]);
    EXPECT_GE(a.m_children[0]->m_fd, 0);
    for (size_t i = 1; i < a.m_children.size(); ++i)
        pool.Withdraw(*a.m_children[i]);
    EXPECT_EQ(pool.Room(), LIMIT) << "everything taken or withdrawn";
}
