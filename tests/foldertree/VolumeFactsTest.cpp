// The facts of a folder's file system: on this machine what any system shows (type, mount,
// path, capacity), from fixture folders what udev, the /dev/disk links and /sys show (UUID,
// label, model, serial); and the mount point that holds a file system with a UUID or a
// label now.

#include "VolumeFacts.h"

#include "FileNodes.h"
#include "TempDir.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

std::string Fact(const CVolumeFacts& facts, std::string_view key)
{
    const auto value = facts.Get(key);
    return value ? std::string(*value) : std::string("(absent)");
}

std::string DeviceOf(const std::string& path)
{
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
}

void Link(const std::string& to, const std::string& at) { ASSERT_EQ(::symlink(to.c_str(), at.c_str()), 0) << at; }

// A system of fixture folders: mountinfo, /dev/disk/by-uuid and by-label, udev's data, /sys.
struct CFixtureSystem {
    CTempDir dir;
    CSystemPaths paths;
    CFixtureSystem()
    {
        paths.m_strMountInfo = dir / "mountinfo";
        paths.m_strByUuid = dir / "by-uuid";
        paths.m_strByLabel = dir / "by-label";
        paths.m_strUdevData = dir / "udev";
        paths.m_strSysBlock = dir / "sys";
        paths.m_bProbe = false;
        for (const std::string& folder :
             {paths.m_strByUuid, paths.m_strByLabel, paths.m_strUdevData, paths.m_strSysBlock})
            MakeDir(folder);
    }
};

}  // namespace

// What every Linux shows of the file system of a folder here: its type, its mount point
// (a beginning of the folder's real path), the folder inside it, capacity and free space.
TEST(VolumeFacts, ThisMachineGivesTypeMountPathAndCapacity)
{
    CTempDir dir;
    const std::string target = dir / "saved";
    MakeDir(target);
    char real[PATH_MAX];
    ASSERT_TRUE(::realpath(target.c_str(), real));
    const CVolumeFacts facts = CollectVolumeFacts(target);
    EXPECT_EQ(Fact(facts, VOLUME_TARGET), target);
    EXPECT_NE(Fact(facts, VOLUME_TYPE), "(absent)");
    EXPECT_NE(Fact(facts, VOLUME_SOURCE), "(absent)");
    const std::string mount = Fact(facts, VOLUME_MOUNT);
    ASSERT_NE(mount, "(absent)");
    EXPECT_TRUE(mount == "/" || std::string(real).rfind(mount + "/", 0) == 0) << mount << " " << real;
    const std::string path = Fact(facts, VOLUME_PATH);
    EXPECT_EQ(path.substr(path.size() - std::string("/saved").size()), "/saved") << path;
    const uint64_t capacity = std::strtoull(Fact(facts, VOLUME_CAPACITY).c_str(), nullptr, 10);
    const uint64_t free = std::strtoull(Fact(facts, VOLUME_FREE).c_str(), nullptr, 10);
    EXPECT_GT(capacity, 0u);
    EXPECT_LE(free, capacity);

    // A relative target is recorded absolute; a missing one has nothing but its name.
    const CVolumeFacts missing = CollectVolumeFacts(dir / "missing");
    EXPECT_EQ(Fact(missing, VOLUME_TARGET), dir / "missing");
    EXPECT_EQ(missing.m_fields.size(), 1u);
}

// UUID, label, model and serial from whichever of the system's places shows them; the
// mount point with its escapes undone, the path inside a file system mounted from a folder
// of it.
TEST(VolumeFacts, FixtureSystemGivesUuidLabelModelSerial)
{
    const struct {
        const char* what;
        bool links, udev, sys;
    } cases[] = {
        {"links and sys", true, false, true},
        {"udev alone", false, true, false},
        {"udev first", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CFixtureSystem sys;
        const std::string disk = sys.dir / "my disk";
        MakeDir(disk);
        MakeDir(disk + "/t");
        const std::string device = DeviceOf(disk);
        WriteFileBytes(sys.paths.m_strMountInfo,
                       "22 1 0:21 / /proc rw - proc proc rw\n"
                       "not a line of mountinfo\n"
                       "36 25 " +
                           device + " /photos " + sys.dir.Path() +
                           "/my\\040disk rw,relatime shared:1 - ext4 /dev/sdz9 rw\n");
        if (c.links) {
            Link("../../sdz9", sys.paths.m_strByUuid + "/F00D-CAFE");
            Link("../../sdy1", sys.paths.m_strByUuid + "/0000-0000");  // another disk's
            Link("../../sdz9", sys.paths.m_strByLabel + "/My\\x20Disk");
        }
        if (c.udev)
            WriteFileBytes(sys.paths.m_strUdevData + "/b" + device,
                           "S:disk/by-uuid/F00D-CAFE\nE:ID_FS_UUID=F00D-CAFE\nE:ID_FS_LABEL=My_Disk\n"
                           "E:ID_FS_LABEL_ENC=My\\x20Disk\nE:ID_MODEL=Fixture_Disk\nE:ID_SERIAL_SHORT=SN123\n");
        if (c.sys) {
            MakeDir(sys.paths.m_strSysBlock + "/" + device);
            MakeDir(sys.paths.m_strSysBlock + "/" + device + "/device");
            WriteFileBytes(sys.paths.m_strSysBlock + "/" + device + "/device/model",
                           c.udev ? "Other\n" : "Fixture_Disk  \n");
            WriteFileBytes(sys.paths.m_strSysBlock + "/" + device + "/device/serial", c.udev ? "Other\n" : "SN123\n");
        }
        const CVolumeFacts facts = CollectVolumeFacts(disk + "/t", sys.paths);
        EXPECT_EQ(Fact(facts, VOLUME_TYPE), "ext4");
        EXPECT_EQ(Fact(facts, VOLUME_SOURCE), "/dev/sdz9");
        EXPECT_EQ(Fact(facts, VOLUME_MOUNT), disk);
        EXPECT_EQ(Fact(facts, VOLUME_PATH), "/photos/t");
        EXPECT_EQ(Fact(facts, VOLUME_UUID), "F00D-CAFE");
        EXPECT_EQ(Fact(facts, VOLUME_LABEL), "My Disk");
        EXPECT_EQ(Fact(facts, VOLUME_MODEL), "Fixture_Disk");
        EXPECT_EQ(Fact(facts, VOLUME_SERIAL), "SN123");
    }
}

// A file system without a device (tmpfs, a network one) gives its type and source, nothing
// more, and no error.
TEST(VolumeFacts, NoDeviceGivesTypeAndSource)
{
    CFixtureSystem sys;
    const std::string share = sys.dir / "share";
    MakeDir(share);
    WriteFileBytes(sys.paths.m_strMountInfo,
                   "40 1 " + DeviceOf(share) + " / " + share + " rw - nfs4 server:/export rw\n");
    const CVolumeFacts facts = CollectVolumeFacts(share, sys.paths);
    EXPECT_EQ(Fact(facts, VOLUME_TYPE), "nfs4");
    EXPECT_EQ(Fact(facts, VOLUME_SOURCE), "server:/export");
    EXPECT_EQ(Fact(facts, VOLUME_PATH), "/");
    EXPECT_EQ(Fact(facts, VOLUME_UUID), "(absent)");
    EXPECT_EQ(Fact(facts, VOLUME_LABEL), "(absent)");
}

// The mount point of a file system by its UUID (else its label), through a link or udev's
// data; none when it is not mounted, and a name cannot lead out of the links' folder.
TEST(VolumeFacts, FindsTheMountOfAUuidOrLabel)
{
    CFixtureSystem sys;
    WriteFileBytes(sys.paths.m_strMountInfo,
                   "30 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                   "41 30 8:33 /sub /srv/bound rw - ext4 /dev/sdc1 rw\n"
                   "42 30 8:33 / /media/usb\\040stick rw - ext4 /dev/sdc1 rw\n"
                   "43 30 8:49 / /media/other rw - vfat /dev/sdd1 rw\n"
                   "44 30 0:50 / /tmp rw - tmpfs tmpfs rw\n");
    Link("../../sdc1", sys.paths.m_strByUuid + "/F00D-CAFE");
    Link("../../sde1", sys.paths.m_strByUuid + "/DEAD-BEEF");  // a disk that is not mounted
    Link("../../sdc1", sys.paths.m_strByLabel + "/Photos\\x2f2024");
    WriteFileBytes(sys.paths.m_strUdevData + "/b8:49", "E:ID_FS_UUID=1234-5678\nE:ID_FS_LABEL=Music\n");
    const struct {
        const char* uuid;
        const char* label;
        std::optional<std::string> mount;
    } cases[] = {
        {"F00D-CAFE", "", "/media/usb stick"},  // the whole file system, not a folder of it
        {"1234-5678", "", "/media/other"},      // udev's data alone
        {"DEAD-BEEF", "", std::nullopt},       {"not-there", "Photos/2024", "/media/usb stick"},
        {"", "Music", "/media/other"},         {"not-there", "Nothing", std::nullopt},
        {"../../sdc1", "", std::nullopt},      {"", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.uuid) + " " + c.label);
        EXPECT_EQ(FindMountedVolume(c.uuid, c.label, sys.paths), c.mount);
    }
}

// libblkid reads UUID, label and type from a file system image (where the system shows no
// link, as inside a container).
TEST(VolumeFacts, ProbesAFileSystemImage)
{
    const char* const MKFS = "/usr/sbin/mkfs.ext4";
    if (::access(MKFS, X_OK) != 0)
        GTEST_SKIP() << MKFS << " is missing";
    CTempDir dir;
    const std::string image = dir / "fs.img";
    const std::string command = std::string(MKFS) + " -q -F -U 0b7c5a3e-1f2d-4c6b-9a8e-5d4c3b2a1f0e -L Pictures '" +
                                image + "' 1M >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const CProbedFileSystem probed = ProbeFileSystem(image);
    EXPECT_EQ(probed.m_strUuid, "0b7c5a3e-1f2d-4c6b-9a8e-5d4c3b2a1f0e");
    EXPECT_EQ(probed.m_strLabel, "Pictures");
    EXPECT_EQ(probed.m_strType, "ext4");
    EXPECT_EQ(ProbeFileSystem(dir / "missing").m_strUuid, "");
}

TEST(VolumeFacts, TimesAreUtcIso8601)
{
    EXPECT_EQ(UtcTimeText(0), "1970-01-01T00:00:00Z");
    EXPECT_EQ(UtcTimeText(1704067199), "2023-12-31T23:59:59Z");
}
