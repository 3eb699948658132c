// Files written aside and put into place: what the result, a link to it, its mode and the
// folder around it look like after a commit, after a failure and after a killed writer.

#include "AtomicFile.h"
#include "FileNodes.h"

#include "ArchiveException.h"
#include "FolderTreeTestOptions.h"
#include "RegularFile.h"
#include "TempDir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include <gtest/gtest.h>

namespace {

void Write(const CAtomicFile& file, const std::string& text)
{
    ASSERT_EQ(::write(file.Descriptor(), text.data(), text.size()), ssize_t(text.size()));
}

void Save(const std::string& path, const std::string& text, const std::vector<std::string>& sources = {})
{
    CAtomicFile file(path, sources);
    Write(file, text);
    file.Commit();
}

// The error that making a CAtomicFile for path throws (of the open), 0 when it is accepted.
int RefusalOf(const std::string& path, const std::vector<std::string>& sources = {})
{
    try {
        CAtomicFile file(path, sources);
        return 0;
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_operation, CFileException::open) << path;
        EXPECT_EQ(e.m_strFileName, path);
        return e.m_nErrno;
    }
}

// Every test runs with the unnamed temporary and with the named one that stands in for it
// on file systems without unnamed files.
class AtomicFile : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { g_folderTreeTestOptions.m_bForceNamedTemporary = GetParam(); }
    void TearDown() override { g_folderTreeTestOptions.m_bForceNamedTemporary = false; }
    CTempDir dir;
};

TEST_P(AtomicFile, CommitReplacesTheOldFileAndOnlyThen)
{
    WriteFileBytes(dir / "out.qdx", "old");
    {
        CAtomicFile file(dir / "out.qdx");
        Write(file, "new");
        EXPECT_EQ(ReadFileBytes(dir / "out.qdx"), "old");  // untouched until the commit
        file.Commit();
    }
    EXPECT_EQ(ReadFileBytes(dir / "out.qdx"), "new");
    EXPECT_EQ(SortedEntries(dir.Path()), std::vector<std::string>{"out.qdx"});
}

TEST_P(AtomicFile, WithoutCommitTheOldFileStaysAndTheTemporaryGoes)
{
    WriteFileBytes(dir / "out.qdx", "old");
    {
        CAtomicFile file(dir / "out.qdx");
        Write(file, "half");
        EXPECT_EQ(SortedEntries(dir.Path()).size(), GetParam() ? 2u : 1u);  // an unnamed file is not listed
    }
    EXPECT_EQ(ReadFileBytes(dir / "out.qdx"), "old");
    EXPECT_EQ(SortedEntries(dir.Path()), std::vector<std::string>{"out.qdx"});
}

// Refused when the file is made, before anything long has run, with the system's reason.
TEST_P(AtomicFile, UnwritableResultsAreRefusedAtOnce)
{
    ASSERT_EQ(::mkdir((dir / "taken").c_str(), 0755), 0);
    WriteFileBytes(dir / "taken/inside", "x");
    ASSERT_EQ(::symlink("taken", (dir / "link-to-folder").c_str()), 0);
    ASSERT_EQ(::symlink("loop", (dir / "loop").c_str()), 0);
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {"", ENOENT},
        {dir / "missing/out.qdx", ENOENT},
        {dir.Path() + "/", EISDIR},
        {dir / "taken", EISDIR},
        {dir / "link-to-folder", EISDIR},
        {dir / "loop", ELOOP},
        {dir / std::string(256, 'n'), ENAMETOOLONG},
    };
    for (const auto& c : cases) {
        try {
            CAtomicFile file(c.path);
            ADD_FAILURE() << "accepted " << c.path;
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_operation, CFileException::open) << c.path;
            EXPECT_EQ(e.m_nErrno, c.error) << c.path;
            EXPECT_EQ(e.m_strFileName, c.path);
        }
    }
    EXPECT_EQ(SortedEntries(dir.Path()), (std::vector<std::string>{"link-to-folder", "loop", "taken"}));
    EXPECT_EQ(SortedEntries(dir / "taken"), std::vector<std::string>{"inside"});
}

// Only a regular file is ever replaced: a FIFO, a socket, a pipe behind /proc's links (as
// /dev/stdout is on a pipe) and links to them are refused at once and stay what they were.
TEST_P(AtomicFile, ResultsThatAreNotRegularFilesAreRefusedAndStay)
{
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir / "socket";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::symlink("fifo", (dir / "link-to-fifo").c_str()), 0);
    int pipeEnds[2];
    ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
    const std::string pipePath = "/proc/self/fd/" + std::to_string(pipeEnds[1]);

    for (const std::string& path : {dir / "fifo", socketPath, dir / "link-to-fifo", pipePath})
        EXPECT_EQ(RefusalOf(path), ERROR_NOT_REGULAR_FILE) << path;

    EXPECT_EQ(NodeOf(dir / "fifo").first, S_IFIFO);
    EXPECT_EQ(NodeOf(socketPath).first, S_IFSOCK);
    EXPECT_EQ(NodeOf(dir / "link-to-fifo").first, S_IFLNK);
    EXPECT_EQ(SortedEntries(dir.Path()), (std::vector<std::string>{"fifo", "link-to-fifo", "socket"}));
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    ::close(listener);
}

// As root nothing but the file system's rules would stop a rename over a device: a device
// node, /dev/null itself and links to devices stay the devices they were.
TEST_P(AtomicFile, DevicesAreRefusedAndStayDevices)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a device node needs root";
    const dev_t nullDevice = makedev(1, 3), zeroDevice = makedev(1, 5);
    ASSERT_EQ(::mknod((dir / "null").c_str(), S_IFCHR | 0666, nullDevice), 0);
    ASSERT_EQ(::symlink("null", (dir / "link-to-device").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/zero", (dir / "link-to-dev-zero").c_str()), 0);
    ASSERT_EQ(NodeOf("/dev/null"), std::make_pair(mode_t(S_IFCHR), nullDevice));
    ASSERT_EQ(NodeOf("/dev/zero"), std::make_pair(mode_t(S_IFCHR), zeroDevice));

    for (const std::string& path :
         {dir / "null", dir / "link-to-device", dir / "link-to-dev-zero", std::string("/dev/null")})
        EXPECT_EQ(RefusalOf(path), ERROR_NOT_REGULAR_FILE) << path;

    EXPECT_EQ(NodeOf(dir / "null"), std::make_pair(mode_t(S_IFCHR), nullDevice));
    EXPECT_EQ(NodeOf("/dev/null"), std::make_pair(mode_t(S_IFCHR), nullDevice));
    EXPECT_EQ(NodeOf("/dev/zero"), std::make_pair(mode_t(S_IFCHR), zeroDevice));
    EXPECT_EQ(NodeOf(dir / "link-to-device").first, S_IFLNK);
    EXPECT_EQ(SortedEntries(dir.Path()), (std::vector<std::string>{"link-to-dev-zero", "link-to-device", "null"}));
}

// A writer that names the files it reads never replaces one of them, whatever name leads to
// it: the file itself, a symbolic link, a hard link. Other results are written as usual.
TEST_P(AtomicFile, ResultThatIsASourceIsRefusedByAnyName)
{
    WriteFileBytes(dir / "catalog.qdx", "catalog");
    ASSERT_EQ(::symlink("catalog.qdx", (dir / "link.qdx").c_str()), 0);
    ASSERT_EQ(::link((dir / "catalog.qdx").c_str(), (dir / "hard.qdx").c_str()), 0);
    WriteFileBytes(dir / "other.txt", "old");
    const std::vector<std::string> sources{dir / "missing.qdx", dir / "link.qdx"};

    for (const std::string& path : {dir / "catalog.qdx", dir / "link.qdx", dir / "hard.qdx"})
        EXPECT_EQ(RefusalOf(path, sources), ERROR_SAME_AS_SOURCE) << path;
    Save(dir / "other.txt", "new", sources);
    Save(dir / "fresh.txt", "new", sources);

    EXPECT_EQ(ReadFileBytes(dir / "catalog.qdx"), "catalog");
    EXPECT_EQ(ReadFileBytes(dir / "other.txt"), "new");
    EXPECT_EQ(SortedEntries(dir.Path()),
              (std::vector<std::string>{"catalog.qdx", "fresh.txt", "hard.qdx", "link.qdx", "other.txt"}));
}

// A link is kept and the file it leads to is replaced, through relative links and chains,
// and a dangling link gets its file.
TEST_P(AtomicFile, SymbolicLinksStayAndTheirFileIsReplaced)
{
    ASSERT_EQ(::mkdir((dir / "real").c_str(), 0755), 0);
    WriteFileBytes(dir / "real/catalog.qdx", "old");
    ASSERT_EQ(::symlink("real/catalog.qdx", (dir / "first").c_str()), 0);
    ASSERT_EQ(::symlink((dir / "first").c_str(), (dir / "second").c_str()), 0);
    ASSERT_EQ(::symlink("real/new.qdx", (dir / "dangling").c_str()), 0);

    Save(dir / "second", "through two links");
    Save(dir / "dangling", "made through a link");

    EXPECT_EQ(ReadFileBytes(dir / "real/catalog.qdx"), "through two links");
    EXPECT_EQ(ReadFileBytes(dir / "real/new.qdx"), "made through a link");
    char target[64] = {};
    ASSERT_GT(::readlink((dir / "first").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "real/catalog.qdx");
    struct stat st;
    ASSERT_EQ(::lstat((dir / "second").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(SortedEntries(dir / "real"), (std::vector<std::string>{"catalog.qdx", "new.qdx"}));
}

TEST_P(AtomicFile, ReplacedFileKeepsItsModeAndOwnerNewFileFollowsTheUmask)
{
    WriteFileBytes(dir / "kept.qdx", "old");
    ASSERT_EQ(::chmod((dir / "kept.qdx").c_str(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((dir / "kept.qdx").c_str(), 1234, 2345), 0);
    }
    const mode_t previous = ::umask(027);
    Save(dir / "kept.qdx", "new");
    Save(dir / "fresh.qdx", "new");
    ::umask(previous);

    struct stat st;
    ASSERT_EQ(::stat((dir / "kept.qdx").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 2345u);
    }
    ASSERT_EQ(::stat((dir / "fresh.qdx").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);  // 0666 & ~027
}

// However long the result's name, its temporary fits the folder's name limit.
TEST_P(AtomicFile, NamesUpToTheLimitSave)
{
    for (size_t length : {247u, 248u, 250u, 254u, 255u}) {
        const std::string name = std::string(length - 4, 'x') + ".qdx";
        WriteFileBytes(dir / name, "old");
        Save(dir / name, "new");
        EXPECT_EQ(ReadFileBytes(dir / name), "new") << length;
        ASSERT_EQ(::unlink((dir / name).c_str()), 0);
    }
    EXPECT_TRUE(SortedEntries(dir.Path()).empty());
}

// A killed writer leaves a named temporary behind; the next write to that result removes
// it, but never one that a running writer still holds.
TEST_P(AtomicFile, TemporariesOfKilledWritersGoWithTheNextWrite)
{
    WriteFileBytes(dir / "out.qdx", "old");
    WriteFileBytes(dir / ".out.qdx~Ab3dE9", "left by a killed writer");
    WriteFileBytes(dir / ".out.qdx~InUse1", "held by a running writer");
    WriteFileBytes(dir / ".other.qdx~Ab3dE9", "another result's");
    const int held = ::open((dir / ".out.qdx~InUse1").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    Save(dir / "out.qdx", "new");
    ::close(held);
    EXPECT_EQ(ReadFileBytes(dir / "out.qdx"), "new");
    EXPECT_EQ(SortedEntries(dir.Path()), (std::vector<std::string>{".other.qdx~Ab3dE9", ".out.qdx~InUse1", "out.qdx"}));
}

// Two writers of one result at once: the result is one of them whole, never a mix.
TEST_P(AtomicFile, TwoWritersOfOneResultLeaveOneWholeFile)
{
    const std::string a(100000, 'a'), b(70000, 'b');
    CAtomicFile first(dir / "out.qdx");
    CAtomicFile second(dir / "out.qdx");
    Write(first, a.substr(0, 50000));
    Write(second, b);
    Write(first, a.substr(50000));
    second.Commit();
    first.Commit();
    EXPECT_EQ(ReadFileBytes(dir / "out.qdx"), a);
    EXPECT_EQ(SortedEntries(dir.Path()), std::vector<std::string>{"out.qdx"});
}

// A full disk is found when the file is made, not after the data has been produced.
TEST_P(AtomicFile, FullDiskIsRefusedAtOnce)
{
    const std::string disk = dir / "disk";
    const CSmallDisk mounted(disk, "64k");
    if (!mounted.Mounted())
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root)";
    WriteFileBytes(disk + "/out.qdx", "old");
    const std::string filler = disk + "/filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const std::string block(4096, 'f');
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    ::close(fd);

    try {
        CAtomicFile file(disk + "/out.qdx");
        ADD_FAILURE() << "a full disk was accepted";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_nErrno, ENOSPC);
    }
    EXPECT_EQ(ReadFileBytes(disk + "/out.qdx"), "old");
    EXPECT_EQ(SortedEntries(disk), (std::vector<std::string>{"filler", "out.qdx"}));
}

INSTANTIATE_TEST_SUITE_P(Temporary, AtomicFile, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Named" : "Unnamed"; });

}  // namespace
