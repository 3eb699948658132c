#include "AtomicFile.h"

#include "ArchiveException.h"
#include "FolderTreeTestOptions.h"
#include "RegularFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

namespace {
constexpr int MAX_LINK_HOPS = 40;  // as the kernel's own limit for a path
constexpr size_t RANDOM_CHARS = 6;
constexpr unsigned PROBE_BYTES = 4096;

mode_t CurrentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string FolderForCalls(const std::string& dir) { return dir.empty() ? std::string(".") : dir; }

// The prefix of every temporary of a result: "." + as much of the name as leaves room for
// "~" and the random part within the folder's name limit.
std::string TemporaryPrefix(const std::string& dir, const std::string& base)
{
    long nameMax = ::pathconf(FolderForCalls(dir).c_str(), _PC_NAME_MAX);
    if (nameMax <= 0)
        nameMax = NAME_MAX;
    const size_t room = size_t(nameMax) - 2 - RANDOM_CHARS;
    return "." + base.substr(0, room) + "~";
}

std::string RandomChars()
{
    static const char ALPHABET[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[RANDOM_CHARS];
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
        unsigned seed = unsigned(::getpid()) ^ unsigned(std::time(nullptr)) ^ unsigned(uintptr_t(bytes));
        for (unsigned char& b : bytes)
            b = (unsigned char)(seed = seed * 1103515245u + 12345u) >> 16;
    }
    std::string text;
    for (unsigned char b : bytes)
        text += ALPHABET[b % (sizeof ALPHABET - 1)];
    return text;
}

// Removes temporaries of this result that a killed process left: they carry its prefix and
// nobody holds their lock.
void RemoveStaleTemporaries(const std::string& dir, const std::string& prefix)
{
    DIR* d = ::opendir(FolderForCalls(dir).c_str());
    if (!d)
        return;
    while (const dirent* entry = ::readdir(d)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + RANDOM_CHARS || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string path = dir + name;
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat opened, named;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            ::lstat(path.c_str(), &named) == 0 && named.st_ino == opened.st_ino && named.st_dev == opened.st_dev)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(d);
}

// Whether result (as stat found it) is one of the files at sources, by any name.
bool IsOneOf(const struct stat& result, const std::vector<std::string>& sources)
{
    for (const std::string& source : sources) {
        struct stat st;
        if (::stat(source.c_str(), &st) == 0 && st.st_dev == result.st_dev && st.st_ino == result.st_ino)
            return true;
    }
    return false;
}

// Why the result must not be written, as the kernel sees what path leads to; 0 when it may.
// The kernel's view first: it also follows the links whose text names no file, such as
// /dev/stdout on a pipe. The rename would put a regular file in place of a device or a FIFO,
// and data read in one pass would be lost if written onto its own source.
int RefusalOfResult(const std::string& path, const std::vector<std::string>& sources)
{
    if (path.empty())
        return ENOENT;  // as the system answers for an empty name
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    if (const int error = NotRegularFileError(st.st_mode))
        return error;
    return IsOneOf(st, sources) ? ERROR_SAME_AS_SOURCE : 0;
}

// Follows the symbolic links from path to the file they name, so that the link stays a link:
// target is where they lead and, when something is there (exists), st is what lstat found.
// Returns the system's error, or 0 (also when nothing is there).
int FollowLinks(const std::string& path, std::string& target, struct stat& st, bool& exists)
{
    target = path;
    for (int hops = 0;; ++hops) {
        if (hops > MAX_LINK_HOPS)
            return ELOOP;
        if (::lstat(target.c_str(), &st) != 0)
            return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(st.st_mode)) {
            exists = true;
            return 0;
        }
        std::string link(size_t(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n < 0)
            return errno;
        link.resize(size_t(n));
        if (!link.empty() && link[0] == '/') {
            target = std::move(link);
        } else {
            target = FolderOf(target);
            target += link;
        }
    }
}

// Why the file at target (st as lstat found it) must not be replaced; 0 when it may.
int RefusalOfTarget(const std::string& target, const struct stat& st)
{
    if (const int error = NotRegularFileError(st.st_mode))  // swapped in since the first look
        return error;
    // Replacing goes through the folder, which would let a read-only file be replaced.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return errno;
    return 0;
}

// An unnamed file in dir, or -1 where the file system has none (or a test says so).
// error is the system's reason when it refused for another one, else 0.
int OpenUnnamedTemporary(const std::string& dir, int& error)
{
    error = 0;
    if (g_folderTreeTestOptions.m_bForceNamedTemporary)
        return -1;
    const int fd = ::open(FolderForCalls(dir).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        error = errno;
    return fd;
}

// Room for the first block: a full disk is refused now, not after a long scan. Returns the
// system's error, or 0.
int ReserveFirstBlock(int fd)
{
    if (::fallocate(fd, 0, 0, PROBE_BYTES) != 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
        return errno;
    return ::ftruncate(fd, 0) != 0 ? errno : 0;
}
}  // namespace

CAtomicFile::CAtomicFile(std::string path, const std::vector<std::string>& sources) : m_strPath(std::move(path))
{
    if (const int error = RefusalOfResult(m_strPath, sources))
        Fail(CFileException::open, error);
    struct stat st;
    if (const int error = FollowLinks(m_strPath, m_strTarget, st, m_bTargetExists))
        Fail(CFileException::open, error);
    m_strDir = FolderOf(m_strTarget);
    m_strBase = m_strTarget.substr(m_strDir.size());
    if (m_strBase.empty() || m_strBase == "." || m_strBase == "..")
        Fail(CFileException::open, EISDIR);
    if (m_bTargetExists) {
        if (const int error = RefusalOfTarget(m_strTarget, st))
            Fail(CFileException::open, error);
        m_targetMode = st.st_mode & 07777;
        m_targetUid = st.st_uid;
        m_targetGid = st.st_gid;
    }

    // A process killed between naming its temporary and the rename leaves one behind.
    m_strTempPrefix = TemporaryPrefix(m_strDir, m_strBase);
    RemoveStaleTemporaries(m_strDir, m_strTempPrefix);
    int error = 0;
    m_fd = OpenUnnamedTemporary(m_strDir, error);
    if (error)
        Fail(CFileException::open, error);
    if (m_fd < 0)
        CreateNamedTemporary();
    ::flock(m_fd, LOCK_EX);  // marks the temporary as in use once it has a name
    if (m_bTargetExists)
        CopyOwnerAndMode();
    if (const int reserveError = ReserveFirstBlock(m_fd))
        Fail(CFileException::open, reserveError);
}

void CAtomicFile::CreateNamedTemporary()
{
    for (;;) {
        std::string temp = m_strDir + m_strTempPrefix + "XXXXXX";
        const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0)
            Fail(CFileException::open, errno);
        // Another save's clean-up may have taken the file between its creation and the lock.
        struct stat opened, named;
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &opened) == 0 && ::lstat(temp.c_str(), &named) == 0 &&
            named.st_ino == opened.st_ino && named.st_dev == opened.st_dev) {
            m_fd = fd;
            m_strTempPath = std::move(temp);
            // mkostemp makes the file private; a new file gets the usual permissions.
            ::fchmod(m_fd, 0666 & ~CurrentUmask());
            return;
        }
        ::close(fd);
    }
}

void CAtomicFile::CopyOwnerAndMode()
{
    // Owner first: changing it clears the set-id bits that the mode then puts back.
    struct stat st;
    if (::fstat(m_fd, &st) == 0 && (st.st_uid != m_targetUid || st.st_gid != m_targetGid)) {
        if (::fchown(m_fd, m_targetUid, m_targetGid) != 0)
            (void)::fchown(m_fd, uid_t(-1), m_targetGid);  // at least the group, where allowed
    }
    ::fchmod(m_fd, m_targetMode);
}

CAtomicFile::~CAtomicFile() { Discard(); }

void CAtomicFile::Discard() noexcept
{
    if (!m_strTempPath.empty()) {
        ::unlink(m_strTempPath.c_str());
        m_strTempPath.clear();
    }
    if (m_fd >= 0) {
        ::close(m_fd);  // an unnamed temporary goes with its last descriptor
        m_fd = -1;
    }
}

void CAtomicFile::Fail(int operation, int error)
{
    Discard();
    throw CFileException(CFileException::Operation(operation), error, m_strPath);
}

void CAtomicFile::Commit()
{
    // fsync before rename: after a crash the name points at the old or the new data,
    // never at an empty file.
    if (::fsync(m_fd) != 0 && errno != EINVAL)
        Fail(CFileException::write, errno);
    if (m_strTempPath.empty()) {
        // Give the unnamed file a short name of its own, then rename that over the result.
        const std::string procPath = "/proc/self/fd/" + std::to_string(m_fd);
        for (;;) {
            std::string temp = m_strDir + m_strTempPrefix + RandomChars();
            int linked = ::linkat(m_fd, "", AT_FDCWD, temp.c_str(), AT_EMPTY_PATH);
            if (linked != 0 && (errno == ENOENT || errno == EPERM))  // without the right to link by descriptor
                linked = ::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW);
            if (linked == 0) {
                m_strTempPath = std::move(temp);
                break;
            }
            if (errno != EEXIST)
                Fail(CFileException::write, errno);
        }
    }
    if (::rename(m_strTempPath.c_str(), m_strTarget.c_str()) != 0)
        Fail(CFileException::rename, errno);
    m_strTempPath.clear();
    // The lock goes with the descriptor; the data is already on the disk.
    ::close(m_fd);
    m_fd = -1;
}
