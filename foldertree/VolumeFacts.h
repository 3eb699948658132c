#pragma once
// What the system shows of the file system a folder lies on: its UUID, label and type, the
// device's model and serial, the mount point and the folder's path inside the file system,
// capacity and free space. A save records them in its catalog (CVolumeFacts); a later look
// for the same disk asks which mount point holds a file system with a UUID now.
//
// Nothing here fails: what the system does not show (tmpfs, overlay, a network file system,
// a device this user may not read) is left out. The system's places are one struct, so
// tests point them at fixture folders.

#include "CatalogExtras.h"

#include <sys/types.h>

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where the facts are read from.
struct CSystemPaths {
    std::string m_strMountInfo = "/proc/self/mountinfo";
    std::string m_strByUuid = "/dev/disk/by-uuid";    // links named by UUID to device nodes
    std::string m_strByLabel = "/dev/disk/by-label";  // links named by label (udev's \xHH escapes)
    std::string m_strUdevData = "/run/udev/data";     // b<major>:<minor>, lines E:KEY=VALUE
    std::string m_strSysBlock = "/sys/dev/block";     // <major>:<minor>/device/model, serial
    // Ask libblkid (its cache, or the device itself where this user may read it) for what
    // the places above do not show.
    bool m_bProbe = true;
};

// One line of mountinfo, its escapes (\040 and so on) undone.
struct CMountEntry {
    unsigned m_nMajor = 0;
    unsigned m_nMinor = 0;
    std::string m_strRoot;        // the mounted folder inside its file system
    std::string m_strMountPoint;  // where it is mounted
    std::string m_strType;
    std::string m_strSource;  // /dev/sdb1, server:/export, tmpfs
};
// The mounts listed at path; none when it cannot be read. Lines that are not mountinfo's
// are left out.
std::vector<CMountEntry> ReadMountInfo(const std::string& path);

// The facts of the file system that target (a folder) lies on: VOLUME_TYPE, SOURCE, MOUNT,
// PATH, TARGET, UUID, LABEL, MODEL, SERIAL, CAPACITY, FREE as far as the system shows them.
// Throws only std::bad_alloc.
CVolumeFacts CollectVolumeFacts(const std::string& target, const CSystemPaths& paths = {});

// The file system's UUID, label and type read from a device or an image file by libblkid;
// nothing for a field it does not find or a file it cannot read.
struct CProbedFileSystem {
    std::string m_strUuid;
    std::string m_strLabel;
    std::string m_strType;
};
CProbedFileSystem ProbeFileSystem(const std::string& device);

// The mount point that holds the file system with this UUID now, else (uuid empty or not
// mounted) the one with this label; nothing when neither is mounted.
std::optional<std::string> FindMountedVolume(std::string_view uuid, std::string_view label,
                                             const CSystemPaths& paths = {});

// A moment as UTC ISO 8601 ("2024-01-01T00:00:00Z"), and the host's name ("" when the
// system gives none).
std::string UtcTimeText(std::time_t moment);
std::string HostName();
