/*
 * Gives tests a scratch folder, whole-file helpers and a small mounted disk, with cleanup in the
 * destructors. A CSmallDisk placed inside a CTempDir must be destroyed first, since a mount point
 * cannot be removed; declaring it after the CTempDir does that.
 */
#include "TempDir.h"

#include <dirent.h>
#include <ftw.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {
// Visits a folder before its entries, so opening it up first lets the walk go inside.
int OpenUp(const char* path, const struct stat* st, int type, struct FTW*)
{
    // The mask drops the file type bits and keeps the permissions, so 0500 becomes 0700.
    if (type == FTW_D || type == FTW_DNR)
        ::chmod(path, (st->st_mode & 07777) | S_IRWXU);
    return 0;
}

// Needs a walk that visits contents before their folder, since remove fails on a folder that is
// not empty. Returning 0 keeps the walk going after a failure.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    ::remove(path);
    return 0;
}
}  // namespace

CTempDir::CTempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/quorrin-test-XXXXXX";
    // mkdtemp writes the final name over the X's, so pattern holds the real path afterwards.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder");
    m_strPath = pattern;
}

CTempDir::~CTempDir()
{
    // Tests may leave folders without write or search permission.
    ::nftw(m_strPath.c_str(), OpenUp, 16, FTW_PHYS);
    ::nftw(m_strPath.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string ReadFileBytes(const std::string& path)
{
    // A file that cannot be opened reads as an empty string, without an exception.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFileBytes(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

bool FileExists(const std::string& path)
{
    // lstat does not follow links, so a dangling symbolic link counts as existing.
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> SortedEntries(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

CSmallDisk::CSmallDisk(const std::string& path, const char* size) : m_strPath(path)
{
    ::mkdir(path.c_str(), 0755);
    m_bMounted = ::mount("tmpfs", path.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
}

CSmallDisk::~CSmallDisk()
{
    // MNT_DETACH takes the mount out of the tree even while files on it are still open.
    if (m_bMounted)
        ::umount2(m_strPath.c_str(), MNT_DETACH);
}
