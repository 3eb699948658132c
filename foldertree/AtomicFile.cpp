#include "AtomicFile.h"

#include "ArchiveException.h"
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
bool g_bForceNamedTemporary = false;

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
}  // namespace

CAtomicFile::CAtomicFile(std::string path, const std::vector<std::string>& sources) : m_strPath(std::move(path))
{
    if (m_strPath.empty())
        Fail(CFileException::open, ENOENT);  // as the system answers for an empty name
    // The kernel's view of what the path leads to first: it also follows the links whose text
    // names no file, such as /dev/stdout on a pipe. The rename would put a regular file in
    // place of a device or a FIFO, and data read in one pass would be lost if written onto
    // its own source.
    struct stat st;
    if (::stat(m_strPath.c_str(), &st) == 0) {
        if (const int error = NotRegularFileError(st.st_mode))
            Fail(CFileException::open, error);
        if (IsOneOf(st, sources))
            Fail(CFileException::open, ERROR_SAME_AS_SOURCE);
    }

    // Follow symbolic links to the file they name, so that the link stays a link.
    std::string target = m_strPath;
    for (int hops = 0;; ++hops) {
        if (hops > MAX_LINK_HOPS)
            Fail(CFileException::open, ELOOP);
        if (::lstat(target.c_str(), &st) != 0) {
            if (errno != ENOENT)
                Fail(CFileException::open, errno);
            break;
        }
        if (!S_ISLNK(st.st_mode)) {
            m_bTargetExists = true;
            break;
        }
        std::string link(size_t(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n < 0)
            Fail(CFileException::open, errno);
        link.resize(size_t(n));
        target = !link.empty() && link[0] == '/' ? link : FolderOf(target) + link;
    }
    m_strTarget = target;
    m_strDir = FolderOf(target);
    m_strBase = target.substr(m_strDir.size());
    if (m_strBase.empty() || m_strBase == "." || m_strBase == "..")
        Fail(CFileException::open, EISDIR);
    if (m_bTargetExists) {
        if (const int error = NotRegularFileError(st.st_mode))  // swapped in since the check above
            Fail(CFileException::open, error);
        // Replacing goes through the folder, which would let a read-only file be replaced.
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            Fail(CFileException::open, errno);
        m_targetMode = st.st_mode & 07777;
        m_targetUid = st.st_uid;
        m_targetGid = st.st_gid;
    }

    // A process killed between naming its temporary and the rename leaves one behind.
    m_strTempPrefix = TemporaryPrefix(m_strDir, m_strBase);
    RemoveStaleTemporaries(m_strDir, m_strTempPrefix);
    m_fd = g_bForceNamedTemporary ? -1 : ::open(FolderForCalls(m_strDir).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        if (!g_bForceNamedTemporary && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            Fail(CFileException::open, errno);
        CreateNamedTemporary();
    }
    ::flock(m_fd, LOCK_EX);  // marks the temporary as in use once it has a name
    if (m_bTargetExists)
        CopyOwnerAndMode();
    // Room for the first block: a full disk is refused now, not after a long scan.
    if (::fallocate(m_fd, 0, 0, PROBE_BYTES) != 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
        Fail(CFileException::open, errno);
    if (::ftruncate(m_fd, 0) != 0)
        Fail(CFileException::open, errno);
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

void CAtomicFile::ForceNamedTemporaryForTest(bool bForce) { g_bForceNamedTemporary = bForce; }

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
