// qdx verify: a live folder against the catalog of its save, the disk found by the catalog's
// volume facts through a fixture of the system's places (and once on a real loop-mounted
// ext4 image where this machine allows it); and qdx diff's ! between two hashed catalogs.

#include "Archive.h"
#include "AtomicFile.h"
#include "CatalogStore.h"
#include "ContentHasher.h"
#include "FolderInfo.h"
#include "FolderTreeTestOptions.h"
#include "RunQdxInProcess.h"
#include "ScanFolder.h"
#include "TempDir.h"
#include "VolumeFacts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

namespace {

// Saves folder into catalog as a save does: scanned, with hashes when asked, with facts
// when given (none: the bare format).
void Save(const std::string& folder, const std::string& catalog, bool hash, const CVolumeFacts* facts)
{
    CFolderInfo root;
    CScanReport report;
    ScanFolder(root, folder, &report);
    ASSERT_EQ(report.m_nRootError, 0);
    CCatalogExtras extras;
    if (facts)
        extras.m_facts = *facts;
    if (hash)
        extras.m_hashes = HashContents(root, folder);
    CAtomicFile file(catalog);
    CArchive ar(file.Descriptor(), CArchive::store, catalog, 4096);
    StoreCatalog(ar, {report.m_folders, report.m_files}, root, facts || hash ? &extras : nullptr);
    ar.Flush();
    file.Commit();
}

CVolumeFacts Facts(const std::string& uuid, const std::string& label, const std::string& path)
{
    CVolumeFacts facts;
    if (!uuid.empty())
        facts.Set(std::string(VOLUME_UUID), uuid);
    if (!label.empty())
        facts.Set(std::string(VOLUME_LABEL), label);
    facts.Set(std::string(VOLUME_PATH), path);
    return facts;
}

// Puts the modification time of from onto to, as touch -r does.
void TimeFrom(const std::string& from, const std::string& to)
{
    struct stat st;
    ASSERT_EQ(::stat(from.c_str(), &st), 0);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, to.c_str(), times, 0), 0);
}

void SetTime(const std::string& path, time_t seconds)
{
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A disk in a fixture of the system's places: a file system with UUID F00D-CAFE and label
// Backup, mounted on DIR/mnt when mounted, its saved folder /photos.
class QdxVerify : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_paths.m_strMountInfo = m_dir / "mountinfo";
        m_paths.m_strByUuid = m_dir / "by-uuid";
        m_paths.m_strByLabel = m_dir / "by-label";
        m_paths.m_strUdevData = m_dir / "udev";
        m_paths.m_strSysBlock = m_dir / "sys";
        m_paths.m_bProbe = false;
        ASSERT_EQ(::mkdir(m_paths.m_strByUuid.c_str(), 0755), 0);
        ASSERT_EQ(::symlink("../../sdc1", (m_paths.m_strByUuid + "/F00D-CAFE").c_str()), 0);
        Mount(true);
        ASSERT_EQ(::mkdir((m_dir / "mnt").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(m_folder.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((m_folder + "/locked").c_str(), 0755), 0);
        const char* files[] = {"gone.txt", "grows.txt", "touched.txt", "byte.txt", "same.txt", "locked/in.txt"};
        for (const char* name : files) {
            WriteFileBytes(m_folder + "/" + name, std::string("content of ") + name);
            SetTime(m_folder + "/" + name, 1600000000);
        }
    }
    void TearDown() override
    {
        ::chmod((m_folder + "/locked").c_str(), 0755);
        g_folderTreeTestOptions.m_nFailOpen = 0;
        g_folderTreeTestOptions.m_nOpenErrno = EMFILE;
    }

    void Mount(bool mounted)
    {
        std::string table = "30 1 8:2 / / rw - ext4 /dev/sda2 rw\n";
        if (mounted)
            table += "42 30 8:33 / " + m_dir / "mnt" + " rw - ext4 /dev/sdc1 rw\n";
        WriteFileBytes(m_paths.m_strMountInfo, table);
    }

    // Each kind of change: gone, added, resized, touched, and one byte other with its time
    // put back.
    void ChangeEveryWay()
    {
        ASSERT_EQ(::unlink((m_folder + "/gone.txt").c_str()), 0);
        WriteFileBytes(m_folder + "/new.txt", "new");
        WriteFileBytes(m_folder + "/grows.txt", "content of grows.txt and more");
        SetTime(m_folder + "/grows.txt", 1600000000);
        SetTime(m_folder + "/touched.txt", 1700000000);
        WriteFileBytes(m_dir / "reference", "");
        TimeFrom(m_folder + "/byte.txt", m_dir / "reference");
        WriteFileBytes(m_folder + "/byte.txt", "content of byte.tXt");
        TimeFrom(m_dir / "reference", m_folder + "/byte.txt");
    }

    // qdx verify in the fixture's system (Qdx puts the test options back after each run).
    Outcome Verify(std::vector<std::string> args) const
    {
        args.insert(args.begin(), "verify");
        g_qdxTestOptions.m_pSystemPaths = &m_paths;
        return Qdx(std::move(args));
    }

    CTempDir m_dir;
    CSystemPaths m_paths;
    const std::string m_folder = m_dir / "mnt/photos";
    const std::string m_catalog = m_dir / "photos.qdx";
};

}  // namespace

TEST_F(QdxVerify, AnUnchangedTreeIsTheSame)
{
    const CVolumeFacts facts = Facts("F00D-CAFE", "Backup", "/photos");
    Save(m_folder, m_catalog, true, &facts);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {m_catalog}, {m_catalog, "--quick"}, {m_catalog, m_folder}, {m_catalog, m_folder + "/", "--quick"}}) {
        SCOPED_TRACE(args.back());
        const Outcome o = Verify(args);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "");
    }
    const Outcome summary = Verify({m_catalog, "--summary"});
    EXPECT_EQ(summary.err, "qdx verify: 0 added (0 bytes), 0 removed (0 bytes), 0 changed, 0 other content\n");
}

// Every kind, found by the UUID; a folder the scan cannot open is named, and what lies
// below it is not listed as removed. As root no permission stops a read, so the folder's
// opening is made to fail as the system fails it.
TEST_F(QdxVerify, ListsEachChangeAndAnUnreadableFolder)
{
    const CVolumeFacts facts = Facts("F00D-CAFE", "Backup", "/photos");
    Save(m_folder, m_catalog, true, &facts);
    ChangeEveryWay();
    const std::string changes = "- \\gone.txt\n~ \\grows.txt\n+ \\new.txt\n~ \\touched.txt\n";
    struct {
        bool quick;
        std::string out;
    } cases[] = {
        {false, "! \\byte.txt\n" + changes}, {true, changes},  // names, sizes and times only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quick ? "quick" : "hashed");
        // The folders a scan opens: the top one, then locked, whatever the threads.
        g_folderTreeTestOptions.m_nOpenErrno = EACCES;
        g_folderTreeTestOptions.m_nFailOpen = 2;
        Outcome o = c.quick ? Verify({m_catalog, "--quick"}) : Verify({m_catalog});
        EXPECT_EQ(o.status, 1) << o.err;
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err,
                  "qdx: 読み取れないフォルダは照合していません: " + m_folder + "/locked (アクセスが拒否されました)\n");
        g_folderTreeTestOptions.m_nFailOpen = 0;
        o = c.quick ? Verify({m_catalog, "--quick"}) : Verify({m_catalog});
        EXPECT_EQ(o.status, 1) << o.err;
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, "");
    }
}

// Nothing else differs, but a folder could not be read: no proof of sameness.
TEST_F(QdxVerify, AnUnreadableFolderAloneIsNoSameness)
{
    Save(m_folder, m_catalog, false, nullptr);
    if (::geteuid() == 0) {
        g_folderTreeTestOptions.m_nOpenErrno = EACCES;
        g_folderTreeTestOptions.m_nFailOpen = 2;
    } else {
        ASSERT_EQ(::chmod((m_folder + "/locked").c_str(), 0), 0);
    }
    const Outcome o = Verify({m_catalog, m_folder, "--summary"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "qdx: 読み取れないフォルダは照合していません: " + m_folder +
                         "/locked (アクセスが拒否されました)\n"
                         "qdx verify: 0 added (0 bytes), 0 removed (0 bytes), 0 changed, 1 folders unreadable\n");
}

TEST_F(QdxVerify, ADiskThatIsNotMountedIsNamed)
{
    struct {
        std::string uuid, label, message;
    } cases[] = {
        {"F00D-CAFE", "Backup", "ディスク「Backup」(UUID F00D-CAFE) が接続されていません\n"},
        {"F00D-CAFE", "", "ディスク(UUID F00D-CAFE) が接続されていません\n"},
        {"", "Backup", "ディスク「Backup」 が接続されていません\n"},
    };
    Mount(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const CVolumeFacts facts = Facts(c.uuid, c.label, "/photos");
        Save(m_folder, m_catalog, false, &facts);
        const Outcome o = Verify({m_catalog});
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, c.message);
    }
    // Another disk with the same label is not taken for the one of the UUID... unless the
    // UUID is not mounted and the label is: then the label finds it.
    Mount(true);
    const CVolumeFacts other = Facts("DEAD-BEEF", "Backup", "/photos");
    Save(m_folder, m_catalog, false, &other);
    EXPECT_EQ(Verify({m_catalog}).err, "ディスク「Backup」(UUID DEAD-BEEF) が接続されていません\n");
}

TEST_F(QdxVerify, ACatalogWithoutFactsNeedsAFolder)
{
    Save(m_folder, m_catalog, false, nullptr);
    const Outcome o = Verify({m_catalog});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "カタログにディスクの情報がありません。照合するフォルダを指定してください: " + m_catalog + "\n");
    // A damaged catalog says so first.
    WriteFileBytes(m_dir / "bad.qdx", "not a catalog at all");
    const Outcome bad = Verify({m_dir / "bad.qdx"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("bad.qdx"), std::string::npos) << bad.err;
    EXPECT_EQ(bad.err.find("ディスクの情報"), std::string::npos) << bad.err;
}

TEST_F(QdxVerify, MisusesAreRefused)
{
    Save(m_folder, m_catalog, false, nullptr);
    struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"verify"}, "qdx: FILE is missing\n"},
        {{"verify", m_catalog, m_folder, "x"}, "qdx: too many arguments\n"},
        {{"verify", m_catalog, "--depth", "1"}, "qdx: --depth, --top, --sort and -h belong to the du command\n"},
        {{"ls", m_catalog, "--quick"},
         "qdx: --quick and --summary belong to the verify command (and --summary to diff)\n"},
    };
    for (const auto& c : cases) {
        const Outcome o = Qdx(c.args);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.err, c.err + "qdx --help で使い方を表示します。\n");
    }
}

// Two saves of one folder with a byte changed and the time put back: ! only when both hold
// hashes; with one, the comparison is as it has always been.
TEST(QdxDiffContent, TwoHashedCatalogsTellOtherContent)
{
    CTempDir dir;
    const std::string folder = dir / "tree";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((folder + "/sub").c_str(), 0755), 0);
    WriteFileBytes(folder + "/a.txt", "alpha");
    WriteFileBytes(folder + "/sub/b.txt", "bravo");
    WriteFileBytes(folder + "/sub/c.txt", "charlie");
    Save(folder, dir / "old-hashed.qdx", true, nullptr);
    Save(folder, dir / "old-bare.qdx", false, nullptr);
    WriteFileBytes(dir / "reference", "");
    TimeFrom(folder + "/sub/b.txt", dir / "reference");
    WriteFileBytes(folder + "/sub/b.txt", "brAvo");
    TimeFrom(dir / "reference", folder + "/sub/b.txt");
    Save(folder, dir / "new-hashed.qdx", true, nullptr);
    Save(folder, dir / "new-bare.qdx", false, nullptr);

    const Outcome both = Qdx({"diff", dir / "old-hashed.qdx", dir / "new-hashed.qdx", "--summary"});
    EXPECT_EQ(both.status, 1);
    EXPECT_EQ(both.out, "! \\sub\\b.txt\n");
    EXPECT_EQ(both.err, "qdx diff: 0 added (0 bytes), 0 removed (0 bytes), 0 changed, 0 moved, 1 other content\n");
    const Outcome tsv = Qdx({"diff", dir / "old-hashed.qdx", dir / "new-hashed.qdx", "--format", "tsv"});
    EXPECT_EQ(tsv.out.substr(0, 14), "!\t\\sub\\b.txt\t5") << tsv.out;
    for (const auto& [a, b] : std::vector<std::pair<std::string, std::string>>{
             {"old-hashed", "new-bare"}, {"old-bare", "new-hashed"}, {"old-bare", "new-bare"}}) {
        const Outcome o = Qdx({"diff", dir / (a + ".qdx"), dir / (b + ".qdx")});
        EXPECT_EQ(o.status, 0) << a << " " << b;
        EXPECT_EQ(o.out, "");
    }
    EXPECT_EQ(Qdx({"diff", dir / "old-hashed.qdx", dir / "old-hashed.qdx"}).status, 0);
}

// Once for real: an ext4 image with a known UUID and label on a loop device, mounted, saved
// with the facts the system shows, then unmounted and mounted again elsewhere.
TEST(QdxVerifyLoop, FindsTheRealDiskByItsUuid)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for a loop device";
    if (std::system("command -v losetup >/dev/null && command -v mkfs.ext4 >/dev/null") != 0)
        GTEST_SKIP() << "needs losetup and mkfs.ext4 (e2fsprogs)";
    CTempDir dir;
    const std::string image = dir / "disk.img", first = dir / "first", second = dir / "second";
    const std::string uuid = "0b5e55ed-1234-4abc-9def-0123456789ab";
    const std::string make = "truncate -s 8M " + image + " && mkfs.ext4 -q -F -U " + uuid + " -L QDXVERIFY " + image +
                             " && losetup -f --show " + image + " > " + dir / "device";
    if (std::system(make.c_str()) != 0)
        GTEST_SKIP() << "this machine gives no loop device";
    std::string device = ReadFileBytes(dir / "device");
    device.erase(device.find_last_not_of('\n') + 1);
    struct CDetach {
        std::string device, first, second;
        ~CDetach()
        {
            (void)std::system(
                ("umount " + first + " 2>/dev/null; umount " + second + " 2>/dev/null; losetup -d " + device).c_str());
        }
    } detach{device, first, second};
    ASSERT_EQ(::mkdir(first.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(second.c_str(), 0755), 0);
    if (std::system(("mount " + device + " " + first).c_str()) != 0)
        GTEST_SKIP() << "this machine does not mount a loop device";
    ASSERT_EQ(::mkdir((first + "/album").c_str(), 0755), 0);
    WriteFileBytes(first + "/album/a.jpg", "picture");
    // The system's own mount table; the links by UUID in a fixture, where no udev makes them.
    CSystemPaths paths;
    paths.m_strByUuid = dir / "by-uuid";
    paths.m_strByLabel = dir / "by-label";
    ASSERT_EQ(::mkdir(paths.m_strByUuid.c_str(), 0755), 0);
    ASSERT_EQ(::symlink(device.c_str(), (paths.m_strByUuid + "/" + uuid).c_str()), 0);
    const CVolumeFacts facts = CollectVolumeFacts(first + "/album", paths);
    ASSERT_EQ(facts.Get(VOLUME_UUID).value_or(""), uuid);
    ASSERT_EQ(facts.Get(VOLUME_LABEL).value_or(""), "QDXVERIFY");
    const std::string catalog = dir / "album.qdx";
    Save(first + "/album", catalog, true, &facts);
    ASSERT_EQ(std::system(("umount " + first).c_str()), 0);
    const auto verify = [&paths, &catalog] {
        g_qdxTestOptions.m_pSystemPaths = &paths;  // Qdx puts the options back after each run
        return Qdx({"verify", catalog});
    };
    Outcome o = verify();
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "ディスク「QDXVERIFY」(UUID " + uuid + ") が接続されていません\n");
    ASSERT_EQ(std::system(("mount " + device + " " + second).c_str()), 0);
    o = verify();
    EXPECT_EQ(o.status, 0) << o.err;
    WriteFileBytes(second + "/album/b.jpg", "another");
    o = verify();
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(o.out, "+ \\b.jpg\n");
}
