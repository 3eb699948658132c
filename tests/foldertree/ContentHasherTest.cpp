// Hashing the files of a scanned tree: hashes against XXH3-128 computed here in one call,
// the states in the catalog's order of file records, files with several names read once,
// a rotational disk read in inode order, what is not a regular file never opened, names
// opened under their real bytes, files gone or changed, and a cancel or a failure of the
// process handing nothing over.

#include "ContentHasher.h"

#include "Archive.h"
#include "ArchiveException.h"
#include "AtomicFile.h"
#include "CatalogStore.h"
#include "CatalogStream.h"
#include "FileNodes.h"
#include "FolderInfo.h"
#include "InChild.h"
#include "FolderTreeTestOptions.h"
#include "NameCodec.h"
#include "ScanFolder.h"
#include "TempDir.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <xxhash.h>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <system_error>
#include <thread>

namespace {

CContentHashes::Hash HashOf(std::string_view bytes)
{
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits(bytes.data(), bytes.size()));
    CContentHashes::Hash hash;
    std::copy(std::begin(canonical.digest), std::end(canonical.digest), hash.begin());
    return hash;
}

std::string RandomBytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = char(random());
    return bytes;
}

ino_t InodeOf(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A folder scanned into a tree, hashed as a save hashes it.
struct CHashed {
    CContentHashes hashes;
    CHashReport report;
};

class ContentHasher : public testing::Test {
protected:
    void TearDown() override
    {
        g_folderTreeTestOptions.m_nFailThread = 0;
        g_folderTreeTestOptions.m_nFailAllocation = 0;
        g_folderTreeTestOptions.m_nFailFileOpen = 0;
        g_folderTreeTestOptions.m_nOpenErrno = EMFILE;
    }
    void Scan()
    {
        root = std::make_unique<CFolderInfo>();
        CScanReport report;
        ScanFolder(*root, dir.Path(), &report);
        ASSERT_EQ(report.m_nRootError, 0);
    }
    CHashed Hash(CHashOptions options = {})
    {
        CHashed hashed;
        options.m_pHooks = &hooks;
        hashed.hashes = HashContents(*root, dir.Path(), &hashed.report, &options);
        return hashed;
    }
    static CHashOptions Threads(int n)
    {
        CHashOptions options;
        options.m_nThreads = n;
        options.m_isRotational = [](dev_t) { return false; };
        return options;
    }
    // The state and hash of each file by its path, read off the catalog's order of file
    // records by streaming the stored tree: an order the hasher did not make.
    std::map<std::string, std::pair<HashState, CContentHashes::Hash>> ByPath(const CContentHashes& hashes)
    {
        const std::string catalog = catalogs / "c.qdx";
        {
            CAtomicFile file(catalog);
            CArchive ar(file.Descriptor(), CArchive::store, catalog, 4096);
            StoreCatalog(ar, {}, *root);
            ar.Flush();
            file.Commit();
        }
        struct CEvents : CCatalogEvents {
            std::vector<std::string> folders;
            std::vector<std::string> files;
            void EnterFolder(const CStreamEntry& entry, int64_t, int64_t) override
            {
                folders.push_back(EncodeNativeName(entry.name));
            }
            void File(const CStreamEntry& entry) override
            {
                std::string path;
                for (size_t i = 1; i < folders.size(); ++i)
                    path += folders[i] + "/";
                files.push_back(path + EncodeNativeName(entry.name));
            }
            void LeaveFolder() override { folders.pop_back(); }
        } events;
        EXPECT_EQ(StreamCatalog(catalog, events).m_status, LoadStatus::loaded);
        EXPECT_EQ(events.files.size(), hashes.m_states.size());
        std::map<std::string, std::pair<HashState, CContentHashes::Hash>> byPath;
        size_t next = 0;
        for (size_t i = 0; i < std::min(events.files.size(), hashes.m_states.size()); ++i) {
            const bool hashed = hashes.m_states[i] == HashState::hashed;
            EXPECT_TRUE(!hashed || next < hashes.m_hashes.size());
            byPath[events.files[i]] = {hashes.m_states[i], hashed && next < hashes.m_hashes.size()
                                                               ? hashes.m_hashes[next++]
                                                               : CContentHashes::Hash{}};
        }
        EXPECT_EQ(next, hashes.m_hashes.size()) << "a hash for every hashed state, no more";
        return byPath;
    }
    // Counts every opening for reading, by inode, and the order of inodes opened.
    void CountOpenings()
    {
        hooks.m_opened = [this](const std::string&, int fd) {
            struct stat st;
            ASSERT_EQ(::fstat(fd, &st), 0);
            std::lock_guard lock(mutex);
            ++opened[st.st_ino];
            order.push_back(st.st_ino);
            threads.insert(std::this_thread::get_id());
        };
    }

    CTempDir dir;
    CTempDir catalogs;
    std::unique_ptr<CFolderInfo> root;
    CHashHooks hooks;
    std::mutex mutex;
    std::map<ino_t, int> opened;
    std::vector<ino_t> order;
    std::set<std::thread::id> threads;
};

TEST_F(ContentHasher, HashesAreXxh3Of128BitsInCanonicalBytes)
{
    // Around the reads' size too: a chunk boundary must neither lose nor repeat a byte.
    const size_t sizes[] = {0, 1, 4095, 4096, (1u << 20) - 1, 1u << 20, (1u << 20) + 1, (3u << 20) + 17};
    std::map<std::string, std::string> contents;
    for (size_t size : sizes) {
        const std::string name = "f" + std::to_string(size);
        contents[name] = RandomBytes(size, unsigned(size));
        WriteFileBytes(dir / name, contents[name]);
    }
    Scan();
    for (int threads : {1, 4}) {
        const CHashed hashed = Hash(Threads(threads));
        const auto byPath = ByPath(hashed.hashes);
        for (const auto& [name, bytes] : contents) {
            ASSERT_EQ(byPath.at(name).first, HashState::hashed) << name;
            EXPECT_EQ(byPath.at(name).second, HashOf(bytes)) << name << ", threads " << threads;
        }
        EXPECT_EQ(hashed.report.m_hashedFiles, int64_t(std::size(sizes)));
    }
    // The empty input's hash, big end first, as the algorithm's authors publish it.
    const CContentHashes::Hash empty = {0x99, 0xaa, 0x06, 0xd3, 0x01, 0x47, 0x98, 0xd8,
                                        0x60, 0x01, 0xc3, 0x24, 0x46, 0x8d, 0x49, 0x7f};
    EXPECT_EQ(ByPath(Hash(Threads(1)).hashes).at("f0").second, empty);
}

// Files at every level, a folder's own files after its subfolders' in the catalog, and a
// link among them that has a state but no hash: each state and hash belongs to its record.
TEST_F(ContentHasher, StatesAndHashesFollowTheCatalogsOrderOfFileRecords)
{
    std::map<std::string, std::string> contents;
    const char* const folders[] = {"a", "a/b", "a/b/c", "a/d", "e"};
    for (const char* folder : folders)
        MakeDir(dir / folder);
    unsigned seed = 1;
    for (const std::string folder : {"", "a/", "a/b/", "a/b/c/", "a/d/", "e/"})
        for (const char* name : {"x", "y", "z"}) {
            contents[folder + name] = RandomBytes(size_t{seed} * 37, seed);
            WriteFileBytes(dir / (folder + name), contents[folder + name]);
            ++seed;
        }
    ASSERT_EQ(::symlink("x", (dir / "a/b/link").c_str()), 0);
    Scan();
    for (int threads : {1, 3}) {
        const auto byPath = ByPath(Hash(Threads(threads)).hashes);
        EXPECT_EQ(byPath.size(), contents.size() + 1);
        for (const auto& [path, bytes] : contents) {
            ASSERT_EQ(byPath.at(path).first, HashState::hashed) << path;
            EXPECT_EQ(byPath.at(path).second, HashOf(bytes)) << path;
        }
        EXPECT_EQ(byPath.at("a/b/link").first, HashState::none);
    }
}

// A file with several names is read once, under its first name, and every name has its
// hash; one that was read alone has its own.
TEST_F(ContentHasher, AFileWithSeveralNamesIsReadOnce)
{
    MakeDir(dir / "one");
    MakeDir(dir / "two");
    WriteFileBytes(dir / "one/shared", "shared content");
    ASSERT_EQ(::link((dir / "one/shared").c_str(), (dir / "two/again").c_str()), 0);
    ASSERT_EQ(::link((dir / "one/shared").c_str(), (dir / "third").c_str()), 0);
    for (int i = 0; i < 8; ++i)
        WriteFileBytes(dir / ("alone" + std::to_string(i)), "alone " + std::to_string(i));
    Scan();
    CountOpenings();
    for (int threads : {1, 4}) {
        opened.clear();
        const CHashed hashed = Hash(Threads(threads));
        const auto byPath = ByPath(hashed.hashes);
        for (const char* name : {"one/shared", "two/again", "third"}) {
            ASSERT_EQ(byPath.at(name).first, HashState::hashed) << name;
            EXPECT_EQ(byPath.at(name).second, HashOf("shared content")) << name;
        }
        EXPECT_EQ(opened[InodeOf(dir / "third")], 1) << "threads " << threads;
        EXPECT_EQ(opened.size(), 9u);
        EXPECT_EQ(hashed.report.m_hashedFiles, 11);
    }
}

// On a rotational disk the files are read one at a time, by inode, whatever order the
// catalog has them in and however many threads are allowed.
TEST_F(ContentHasher, ARotationalDiskIsReadInInodeOrderOnOneThread)
{
    std::vector<std::string> paths;
    for (const char* folder : {"p", "q", "r"})
        MakeDir(dir / folder);
    // Made in an order that the catalog's (by folder, listing order) does not follow.
    for (int i = 0; i < 30; ++i) {
        const std::string path = dir / (std::string(1, "rqp"[i % 3]) + "/f" + std::to_string((i * 7) % 30));
        WriteFileBytes(path, std::to_string(i));
        paths.push_back(path);
    }
    Scan();
    CountOpenings();
    CHashOptions options = Threads(4);
    options.m_isRotational = [](dev_t) { return true; };
    options.m_bFirstExtents = false;
    const CHashed hashed = Hash(options);
    EXPECT_EQ(hashed.report.m_hashedFiles, 30);
    ASSERT_EQ(order.size(), 30u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(threads.size(), 1u);

    // Without the disk being rotational the same files are read in the catalog's order,
    // which is another: so the order above is the hasher's doing.
    order.clear();
    Hash(Threads(1));
    EXPECT_FALSE(std::is_sorted(order.begin(), order.end()));
}

// Devices, FIFOs, sockets and links are recorded without a hash and never opened: a FIFO
// opened for reading would wait for a writer for ever.
TEST_F(ContentHasher, WhatIsNotARegularFileIsNeverOpened)
{
    WriteFileBytes(dir / "plain", "plain");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("plain", (dir / "link").c_str()), 0);
    ASSERT_EQ(::symlink("fifo", (dir / "link-to-fifo").c_str()), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir / "socket";
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::mknod((dir / "device").c_str(), S_IFCHR | 0644, makedev(1, 3)), 0);  // like /dev/null
    }
    Scan();
    CountOpenings();
    const auto byPath = ByPath(Hash(Threads(2)).hashes);
    ::close(sock);
    EXPECT_EQ(byPath.at("plain").first, HashState::hashed);
    for (const char* name : {"fifo", "link", "link-to-fifo", "socket"})
        EXPECT_EQ(byPath.at(name).first, HashState::none) << name;
    if (root) {
        EXPECT_EQ(byPath.at("device").first, HashState::none);
    }
    EXPECT_EQ(opened.size(), 1u) << "only the regular file is opened";
}

// A file gone since the scan cannot be read; one whose size or write time is no longer the
// scan's has changed: no hash for either, and the report names them.
TEST_F(ContentHasher, FilesGoneOrChangedSinceTheScanHaveNoHash)
{
    for (const char* name : {"a-gone", "b-longer", "c-touched", "e-kept"})
        WriteFileBytes(dir / name, std::string(5000, 'x'));
    Scan();
    ASSERT_EQ(::unlink((dir / "a-gone").c_str()), 0);
    WriteFileBytes(dir / "b-longer", std::string(5001, 'x'));
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "c-touched").c_str(), times, 0), 0);
    CountOpenings();
    for (int threads : {1, 3}) {
        opened.clear();
        const CHashed hashed = Hash(Threads(threads));
        EXPECT_EQ(opened, (std::map<ino_t, int>{{InodeOf(dir / "e-kept"), 1}})) << "nothing else is worth reading";
        const auto byPath = ByPath(hashed.hashes);
        EXPECT_EQ(byPath.at("a-gone").first, HashState::unreadable);
        EXPECT_EQ(byPath.at("b-longer").first, HashState::changed);
        EXPECT_EQ(byPath.at("c-touched").first, HashState::changed);
        EXPECT_EQ(byPath.at("e-kept").first, HashState::hashed);
        EXPECT_EQ(hashed.report.m_unreadableFiles, 1);
        EXPECT_EQ(hashed.report.m_changedFiles, 2);
        EXPECT_EQ(hashed.report.m_hashedFiles, 1);
        ASSERT_EQ(hashed.report.m_problems.size(), 3u);
        const auto gone =
            std::find_if(hashed.report.m_problems.begin(), hashed.report.m_problems.end(),
                         [](const CHashProblem& p) { return p.m_kind == CHashProblem::Kind::unreadableFile; });
        ASSERT_NE(gone, hashed.report.m_problems.end());
        EXPECT_EQ(gone->m_strPath, dir / "a-gone");
        EXPECT_EQ(gone->m_nErrno, ENOENT);
    }
}

// A folder put aside since the scan, and a link to a look-alike put in its place: the link
// is not followed, so nothing from elsewhere is recorded as the folder's file.
TEST_F(ContentHasher, AFolderReplacedByALinkIsNotFollowed)
{
    MakeDir(dir / "sub");
    WriteFileBytes(dir / "sub/file", "the scanned one");
    Scan();
    ASSERT_EQ(::rename((dir / "sub").c_str(), (catalogs / "elsewhere").c_str()), 0);
    ASSERT_EQ(::symlink((catalogs / "elsewhere").c_str(), (dir / "sub").c_str()), 0);
    const CHashed hashed = Hash(Threads(1));
    EXPECT_EQ(hashed.hashes.m_states, std::vector<HashState>{HashState::unreadable});
    ASSERT_EQ(hashed.report.m_problems.size(), 1u);
    EXPECT_EQ(hashed.report.m_problems[0].m_strPath, dir / "sub/file");
}

// A file written while it is read is changed: grown, cut short, or rewritten in place with
// its size kept. A hook that writes it as it is opened stands for another program writing
// it at that moment.
TEST_F(ContentHasher, AFileWrittenWhileReadIsChanged)
{
    const std::string path = dir / "log";
    const struct {
        const char* what;
        std::function<void(int fd)> write;
    } cases[] = {
        {"grown", [](int fd) { ASSERT_EQ(::pwrite(fd, "more", 4, off_t(3) << 20), 4); }},
        {"cut short", [](int fd) { ASSERT_EQ(::ftruncate(fd, off_t(1) << 20), 0); }},
        {"rewritten in place", [](int fd) { ASSERT_EQ(::pwrite(fd, "yyyy", 4, 100), 4); }},
    };
    for (const auto& c : cases) {
        WriteFileBytes(path, std::string(3u << 20, 'x'));
        Scan();
        hooks.m_opened = [&](const std::string& opened, int) {
            ASSERT_EQ(opened, path);
            const int fd = ::open(path.c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            // A write time the scan cannot have seen, whatever the clock's grain.
            c.write(fd);
            const struct timespec later[2] = {{0, UTIME_OMIT}, {4000000000, 0}};
            ASSERT_EQ(::futimens(fd, later), 0);
            ::close(fd);
        };
        const CHashed hashed = Hash(Threads(1));
        EXPECT_EQ(hashed.hashes.m_states, std::vector<HashState>{HashState::changed}) << c.what;
        EXPECT_TRUE(hashed.hashes.m_hashes.empty());
        EXPECT_EQ(hashed.report.m_changedFiles, 1);
        ASSERT_EQ(hashed.report.m_problems.size(), 1u);
        EXPECT_EQ(hashed.report.m_problems[0].m_kind, CHashProblem::Kind::changedFile);
        EXPECT_EQ(hashed.report.m_problems[0].m_strPath, path);
    }
}

// Run as a user without special rights (nobody, when the test runs as root), since root
// reads a file of mode 000.
TEST_F(ContentHasher, AFileThatMayNotBeReadIsUnreadable)
{
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    WriteFileBytes(dir / "closed", "secret");
    WriteFileBytes(dir / "open", "public");
    ASSERT_EQ(::chmod((dir / "closed").c_str(), 0), 0);
    Scan();
    const std::optional<std::string> outcome = inchild::Run(
        [&] {
            const CHashed hashed = Hash(Threads(1));
            std::string text;
            for (const CHashProblem& problem : hashed.report.m_problems)
                text += problem.m_strPath + " " + std::to_string(problem.m_nErrno) + "\n";
            return text + std::to_string(hashed.report.m_unreadableFiles) + " unreadable, " +
                   std::to_string(hashed.report.m_hashedFiles) + " hashed";
        },
        ::geteuid() == 0 ? inchild::NOBODY : inchild::SAME_USER);
    ASSERT_TRUE(outcome.has_value()) << "the child could not run as another user";
    EXPECT_EQ(*outcome, dir / "closed" + " " + std::to_string(EACCES) + "\n1 unreadable, 1 hashed");
}

// Names are bytes: one that is not UTF-8, and ones whose line breaks the catalog stores as
// pictures of them, are opened under their own bytes, even beside a name that holds such
// a picture itself and so reads the same in the tree.
TEST_F(ContentHasher, NamesAreOpenedUnderTheirRealBytes)
{
    const std::string folder = "d\ni\xff";
    MakeDir(dir / folder);
    const std::vector<std::string> names = {"x\xff\xfe", "two\nlines",     "two\xe2\x90\x8alines",
                                            "cr\rx",     folder + "/in\n", folder + "/in\xe2\x90\x8a"};
    for (size_t i = 0; i < names.size(); ++i)
        WriteFileBytes(dir / names[i], "content " + std::to_string(i));
    Scan();
    CountOpenings();
    const CHashed hashed = Hash(Threads(1));
    EXPECT_EQ(hashed.report.m_hashedFiles, int64_t(names.size()))
        << (hashed.report.m_problems.empty() ? std::string() : hashed.report.m_problems[0].m_strPath);
    std::set<CContentHashes::Hash> expected, got(hashed.hashes.m_hashes.begin(), hashed.hashes.m_hashes.end());
    for (size_t i = 0; i < names.size(); ++i)
        expected.insert(HashOf("content " + std::to_string(i)));
    EXPECT_EQ(got, expected) << "each file read under its own name";
    EXPECT_EQ(opened.size(), names.size());
}

// A tree deeper than the system's longest path still has its files read.
TEST_F(ContentHasher, FilesBelowTheLongestPathAreRead)
{
    int fd = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    size_t length = dir.Path().size();
    for (int i = 0; i < 24; ++i) {
        const std::string name(200, char('a' + i));
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(fd = next, 0);
        length += 1 + name.size();
    }
    ASSERT_GT(length, size_t(PATH_MAX));
    const int file = ::openat(fd, "deep", O_WRONLY | O_CREAT, 0644);
    ::close(fd);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, "deep", 4), 4);
    ::close(file);
    WriteFileBytes(dir / "top", "top");
    Scan();
    const CHashed hashed = Hash(Threads(2));
    EXPECT_EQ(hashed.report.m_hashedFiles, 2)
        << (hashed.report.m_problems.empty() ? std::string() : std::to_string(hashed.report.m_problems[0].m_nErrno));
    ASSERT_FALSE(hashed.hashes.m_hashes.empty());
    EXPECT_EQ(hashed.hashes.m_hashes.front(), HashOf("deep"));  // the deepest file comes first
    // CTempDir removes by path: take the chain down from the bottom here.
    std::vector<std::string> names;
    for (int i = 0; i < 24; ++i)
        names.emplace_back(200, char('a' + i));
    int top = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY);
    std::vector<int> fds{top};
    for (const std::string& name : names)
        fds.push_back(::openat(fds.back(), name.c_str(), O_RDONLY | O_DIRECTORY));
    ::unlinkat(fds.back(), "deep", 0);
    for (size_t i = names.size(); i-- > 0;) {
        ::close(fds[i + 1]);
        ::unlinkat(fds[i], names[i].c_str(), AT_REMOVEDIR);
    }
    ::close(top);
}

// Cancelled, the job ends with its exception and no result, on one thread or several,
// before the first read or in the middle of the files.
TEST_F(ContentHasher, ACancelHandsNothingOver)
{
    for (int i = 0; i < 40; ++i)
        WriteFileBytes(dir / ("f" + std::to_string(i)), std::string(10000, char(i)));
    Scan();
    for (int threads : {1, 4}) {
        std::atomic<bool> cancel{true};
        CHashOptions options = Threads(threads);
        options.m_pCancel = &cancel;
        EXPECT_THROW(Hash(options), CCancelledException);

        cancel = false;
        int seen = 0;
        hooks.m_opened = [&](const std::string&, int) {
            std::lock_guard lock(mutex);
            if (++seen == 5)
                cancel = true;
        };
        EXPECT_THROW(Hash(options), CCancelledException) << "threads " << threads;
        EXPECT_LT(seen, 40);
        hooks.m_opened = nullptr;
    }
}

// What the process lacks (a thread, memory, a descriptor) fails the whole job; a file the
// system refuses for its own reasons is only that file's problem.
TEST_F(ContentHasher, AProcessLimitFailsTheJob)
{
    for (int i = 0; i < 20; ++i)
        WriteFileBytes(dir / ("f" + std::to_string(i)), "data");
    Scan();
    g_folderTreeTestOptions.m_nFailThread = 2;
    EXPECT_THROW(Hash(Threads(4)), std::system_error);
    g_folderTreeTestOptions.m_nFailThread = 0;

    g_folderTreeTestOptions.m_nFailAllocation = 1;
    EXPECT_THROW(Hash(Threads(1)), std::bad_alloc);
    g_folderTreeTestOptions.m_nFailAllocation = 0;

    for (int threads : {1, 4}) {
        g_folderTreeTestOptions.m_nOpenErrno = EMFILE;
        g_folderTreeTestOptions.m_nFailFileOpen = 7;
        EXPECT_THROW(Hash(Threads(threads)), std::system_error) << "threads " << threads;
        g_folderTreeTestOptions.m_nOpenErrno = ENOMEM;
        g_folderTreeTestOptions.m_nFailFileOpen = 7;
        EXPECT_THROW(Hash(Threads(threads)), std::bad_alloc) << "threads " << threads;
    }

    g_folderTreeTestOptions.m_nOpenErrno = EIO;
    g_folderTreeTestOptions.m_nFailFileOpen = 7;
    const CHashed hashed = Hash(Threads(1));
    EXPECT_EQ(hashed.report.m_unreadableFiles, 1);
    EXPECT_EQ(hashed.report.m_hashedFiles, 19);
}

// The progress counts each file to read once, and ends at what there was to read.
TEST_F(ContentHasher, ProgressEndsAtWhatThereWasToRead)
{
    WriteFileBytes(dir / "a", std::string(3000, 'a'));
    WriteFileBytes(dir / "b", std::string(2u << 20, 'b'));
    ASSERT_EQ(::link((dir / "a").c_str(), (dir / "a2").c_str()), 0);
    Scan();
    for (int threads : {1, 2}) {
        CProgressCounters progress;
        CHashOptions options = Threads(threads);
        options.m_pProgress = &progress;
        Hash(options);
        EXPECT_EQ(ReadCounter(progress.m_filesToHash), 2);
        EXPECT_EQ(ReadCounter(progress.m_bytesToHash), 3000 + (2 << 20));
        EXPECT_EQ(ReadCounter(progress.m_hashedFiles), 2);
        EXPECT_EQ(ReadCounter(progress.m_hashedBytes), 3000 + (2 << 20));
    }
}

}  // namespace
