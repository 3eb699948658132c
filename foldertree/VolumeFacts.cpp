#include "VolumeFacts.h"

#include <blkid/blkid.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace {
// What a fact may be at most: a longer one (a file of /sys that is no single line) is not kept.
constexpr size_t MAX_FACT_BYTES = 4096;

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// mountinfo's escapes: a backslash and three octal digits (\040 a space, \134 a backslash).
std::string UnescapeOctal(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        auto isOctal = [&](size_t at) { return text[at] >= '0' && text[at] <= '7'; };
        if (text[i] == '\\' && i + 3 < text.size() && isOctal(i + 1) && isOctal(i + 2) && isOctal(i + 3)) {
            out += char((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// udev's escapes in link names and _ENC values: \xHH.
std::string UnescapeHex(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && HexDigit(text[i + 2]) >= 0 &&
            HexDigit(text[i + 3]) >= 0) {
            out += char(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path with its links resolved, or itself when it cannot be.
std::string Resolved(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// The first line of a small file, without surrounding blanks; "" when there is none.
std::string FirstLine(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    if (!file || !std::getline(file, line) || line.size() > MAX_FACT_BYTES)
        return {};
    const size_t first = line.find_first_not_of(" \t\r");
    const size_t last = line.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
}

std::string DeviceName(unsigned major, unsigned minor) { return std::to_string(major) + ":" + std::to_string(minor); }

// udev's properties of a block device (its E: lines).
std::vector<std::pair<std::string, std::string>> UdevProperties(const CSystemPaths& paths, unsigned major,
                                                                unsigned minor)
{
    std::vector<std::pair<std::string, std::string>> properties;
    std::ifstream file(paths.m_strUdevData + "/b" + DeviceName(major, minor));
    std::string line;
    while (std::getline(file, line)) {
        const size_t equals = line.find('=');
        if (line.rfind("E:", 0) == 0 && equals != std::string::npos && line.size() <= MAX_FACT_BYTES)
            properties.emplace_back(line.substr(2, equals - 2), line.substr(equals + 1));
    }
    return properties;
}

std::string Property(const std::vector<std::pair<std::string, std::string>>& properties, std::string_view key)
{
    for (const auto& [k, v] : properties)
        if (k == key)
            return v;
    return {};
}

// The names of the links in folder whose device is the given one: by its number when the
// link leads to a device node, else by the name of the node the source names.
std::vector<std::string> LinksTo(const std::string& folder, dev_t device, const std::string& sourceNode)
{
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        std::string link = folder;
        link += '/';
        link += name;
        struct stat st;
        const bool sameNode = ::stat(link.c_str(), &st) == 0 && S_ISBLK(st.st_mode) && st.st_rdev == device;
        char target[PATH_MAX];
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        const bool sameName = n > 0 && !sourceNode.empty() && BaseName(std::string(target, size_t(n))) == sourceNode;
        if (sameNode || sameName)
            names.push_back(UnescapeHex(name));
    }
    return names;
}

// The mount that holds path: the one of its device whose mount point is the longest
// beginning of it, else (a device mountinfo does not name) the longest of all.
const CMountEntry* MountOf(const std::vector<CMountEntry>& mounts, const std::string& path, dev_t device)
{
    const CMountEntry* best = nullptr;
    bool bestOnDevice = false;
    for (const CMountEntry& m : mounts) {
        const std::string& point = m.m_strMountPoint;
        const bool under = point == "/" || path == point || path.rfind(point + "/", 0) == 0;
        if (!under)
            continue;
        const bool onDevice = m.m_nMajor == major(device) && m.m_nMinor == minor(device);
        if (!best || (onDevice && !bestOnDevice) ||
            (onDevice == bestOnDevice && point.size() >= best->m_strMountPoint.size())) {
            best = &m;
            bestOnDevice = onDevice;
        }
    }
    return best;
}

// The path inside the file system: the mount's root, then the part of path below the mount point.
std::string PathInside(const CMountEntry& mount, const std::string& path)
{
    std::string below = mount.m_strMountPoint == "/" ? path : path.substr(mount.m_strMountPoint.size());
    std::string root = mount.m_strRoot == "/" ? std::string() : mount.m_strRoot;
    const std::string inside = root + below;
    return inside.empty() ? "/" : inside;
}

void SetIfAny(CVolumeFacts& facts, std::string_view key, const std::string& value)
{
    if (!value.empty() && value.size() <= MAX_FACT_BYTES && !facts.Get(key))
        facts.Set(std::string(key), value);
}

// UUID, label, model and serial from udev's data, the /dev/disk links and /sys.
void AddDeviceFacts(CVolumeFacts& facts, const CSystemPaths& paths, dev_t device, const std::string& source)
{
    const auto udev = UdevProperties(paths, major(device), minor(device));
    SetIfAny(facts, VOLUME_UUID, Property(udev, "ID_FS_UUID"));
    SetIfAny(facts, VOLUME_LABEL, UnescapeHex(Property(udev, "ID_FS_LABEL_ENC")));
    SetIfAny(facts, VOLUME_LABEL, Property(udev, "ID_FS_LABEL"));
    SetIfAny(facts, VOLUME_MODEL, Property(udev, "ID_MODEL"));
    SetIfAny(facts, VOLUME_SERIAL, Property(udev, "ID_SERIAL_SHORT"));
    SetIfAny(facts, VOLUME_SERIAL, Property(udev, "ID_SERIAL"));

    const std::string node = source.rfind('/', 0) == 0 ? BaseName(Resolved(source)) : std::string();
    if (const auto uuids = LinksTo(paths.m_strByUuid, device, node); uuids.size() == 1)
        SetIfAny(facts, VOLUME_UUID, uuids[0]);
    if (const auto labels = LinksTo(paths.m_strByLabel, device, node); labels.size() == 1)
        SetIfAny(facts, VOLUME_LABEL, labels[0]);

    // A partition's model and serial are its disk's, one folder up.
    const std::string sys = paths.m_strSysBlock + "/" + DeviceName(major(device), minor(device));
    for (const std::string& folder : {sys, sys + "/.."}) {
        SetIfAny(facts, VOLUME_MODEL, FirstLine(folder + "/device/model"));
        SetIfAny(facts, VOLUME_SERIAL, FirstLine(folder + "/device/serial"));
        SetIfAny(facts, VOLUME_SERIAL, FirstLine(folder + "/serial"));
    }
    if (paths.m_bProbe && !node.empty() && (!facts.Get(VOLUME_UUID) || !facts.Get(VOLUME_LABEL))) {
        const CProbedFileSystem probed = ProbeFileSystem("/dev/" + node);
        SetIfAny(facts, VOLUME_UUID, probed.m_strUuid);
        SetIfAny(facts, VOLUME_LABEL, probed.m_strLabel);
    }
}

std::string Absolute(const std::string& path)
{
    if (path.rfind('/', 0) == 0)
        return path;
    char cwd[PATH_MAX];
    return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : path;
}

// The device numbers a mount's source or a link names: those of the block device it leads to.
std::optional<dev_t> NodeDevice(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode))
        return st.st_rdev;
    return std::nullopt;
}

// The mount point of the first mount whose device is the one folder/name links to.
std::optional<std::string> MountOfLink(const std::vector<CMountEntry>& mounts, const std::string& link)
{
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0)
        return std::nullopt;
    const std::string node = BaseName(std::string(target, size_t(n)));
    const std::optional<dev_t> device = NodeDevice(link);
    const CMountEntry* found = nullptr;
    for (const CMountEntry& m : mounts) {
        const bool byNumber = device && m.m_nMajor == major(*device) && m.m_nMinor == minor(*device);
        const bool byName = m.m_strSource.rfind('/', 0) == 0 && BaseName(Resolved(m.m_strSource)) == node;
        // The mount of the whole file system rather than a folder of it bound elsewhere.
        if ((byNumber || byName) && (!found || (m.m_strRoot == "/" && found->m_strRoot != "/")))
            found = &m;
    }
    return found ? std::optional<std::string>(found->m_strMountPoint) : std::nullopt;
}

// udev's escaping of a label in a link's name: what is not plain is \xHH.
std::string EscapedLinkName(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        const auto u = uint8_t(c);
        if (u == '/' || u == '\\' || u == ' ' || u < 0x20 || u == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", unsigned(u));
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// The mount of a block device whose udev properties the test accepts.
template <typename Test>
std::optional<std::string> MountByUdev(const std::vector<CMountEntry>& mounts, const CSystemPaths& paths, Test test)
{
    for (const CMountEntry& m : mounts) {
        if (m.m_nMajor == 0)
            continue;  // no block device: tmpfs, overlay, a network file system
        if (test(UdevProperties(paths, m.m_nMajor, m.m_nMinor)))
            return m.m_strMountPoint;
    }
    return std::nullopt;
}

// The mount of the file system a link in folder names by value (escaped as udev does; no
// name can climb out of the folder), else the one whose udev data says so.
template <typename Test> std::optional<std::string> FindBy(const std::vector<CMountEntry>& mounts,
                                                           const CSystemPaths& paths, const std::string& folder,
                                                           std::string_view value, Test test)
{
    if (auto mount = MountOfLink(mounts, folder + "/" + EscapedLinkName(value)))
        return mount;
    return MountByUdev(mounts, paths, test);
}
}  // namespace

std::vector<CMountEntry> ReadMountInfo(const std::string& path)
{
    std::vector<CMountEntry> mounts;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point, options, field;
        if (!(fields >> id >> parent >> device >> root >> point >> options))
            continue;
        while (fields >> field && field != "-") {
        }
        CMountEntry m;
        if (field != "-" || !(fields >> m.m_strType >> m.m_strSource) ||
            std::sscanf(device.c_str(), "%u:%u", &m.m_nMajor, &m.m_nMinor) != 2)
            continue;
        m.m_strRoot = UnescapeOctal(root);
        m.m_strMountPoint = UnescapeOctal(point);
        m.m_strSource = UnescapeOctal(m.m_strSource);
        mounts.push_back(std::move(m));
    }
    return mounts;
}

CVolumeFacts CollectVolumeFacts(const std::string& target, const CSystemPaths& paths)
{
    CVolumeFacts facts;
    const std::string absolute = Absolute(target);
    SetIfAny(facts, VOLUME_TARGET, absolute);
    struct stat st;
    if (::stat(absolute.c_str(), &st) != 0)
        return facts;
    const std::string real = Resolved(absolute);
    const std::vector<CMountEntry> mounts = ReadMountInfo(paths.m_strMountInfo);
    const CMountEntry* mount = MountOf(mounts, real, st.st_dev);
    if (mount) {
        SetIfAny(facts, VOLUME_TYPE, mount->m_strType);
        SetIfAny(facts, VOLUME_SOURCE, mount->m_strSource);
        SetIfAny(facts, VOLUME_MOUNT, mount->m_strMountPoint);
        SetIfAny(facts, VOLUME_PATH, PathInside(*mount, real));
    }
    // tmpfs, overlay and network file systems have no device: nothing is found for them.
    AddDeviceFacts(facts, paths, st.st_dev, mount ? mount->m_strSource : std::string());
    struct statvfs vfs;
    if (::statvfs(absolute.c_str(), &vfs) == 0 && vfs.f_blocks != 0) {
        facts.Set(std::string(VOLUME_CAPACITY), std::to_string(uint64_t(vfs.f_blocks) * vfs.f_frsize));
        facts.Set(std::string(VOLUME_FREE), std::to_string(uint64_t(vfs.f_bavail) * vfs.f_frsize));
    }
    return facts;
}

CProbedFileSystem ProbeFileSystem(const std::string& device)
{
    CProbedFileSystem found;
    blkid_probe probe = blkid_new_probe_from_filename(device.c_str());
    if (!probe)
        return found;
    blkid_probe_enable_superblocks(probe, 1);
    blkid_probe_set_superblocks_flags(probe, BLKID_SUBLKS_UUID | BLKID_SUBLKS_LABEL | BLKID_SUBLKS_TYPE);
    if (blkid_do_safeprobe(probe) == 0) {
        const char* value = nullptr;
        if (blkid_probe_lookup_value(probe, "UUID", &value, nullptr) == 0 && value)
            found.m_strUuid = value;
        if (blkid_probe_lookup_value(probe, "LABEL", &value, nullptr) == 0 && value)
            found.m_strLabel = value;
        if (blkid_probe_lookup_value(probe, "TYPE", &value, nullptr) == 0 && value)
            found.m_strType = value;
    }
    blkid_free_probe(probe);
    return found;
}

std::optional<std::string> FindMountedVolume(std::string_view uuid, std::string_view label, const CSystemPaths& paths)
{
    const std::vector<CMountEntry> mounts = ReadMountInfo(paths.m_strMountInfo);
    using Properties = std::vector<std::pair<std::string, std::string>>;
    if (!uuid.empty())
        if (auto mount = FindBy(mounts, paths, paths.m_strByUuid, uuid,
                                [&](const Properties& p) { return Property(p, "ID_FS_UUID") == uuid; }))
            return mount;
    if (!label.empty())
        return FindBy(mounts, paths, paths.m_strByLabel, label, [&](const Properties& p) {
            return UnescapeHex(Property(p, "ID_FS_LABEL_ENC")) == label || Property(p, "ID_FS_LABEL") == label;
        });
    return std::nullopt;
}

std::string UtcTimeText(std::time_t moment)
{
    std::tm utc{};
    char text[32];
    if (!::gmtime_r(&moment, &utc) || std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc) == 0)
        return {};
    return text;
}

std::string HostName()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}
