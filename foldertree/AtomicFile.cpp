#include "AtomicFile.h"

#include "ArchiveException.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {
mode_t CurrentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}
}  // namespace

CAtomicFile::CAtomicFile(std::string path) : m_strPath(std::move(path))
{
    const size_t slash = m_strPath.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : m_strPath.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? m_strPath : m_strPath.substr(slash + 1);
    if (base.empty())
        throw CFileException(CFileException::open, EISDIR, m_strPath);
    // A hidden name, so a file manager does not show the half-written file as a catalog.
    std::string temp = dir + "." + base + ".XXXXXX";
    m_fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (m_fd < 0)
        throw CFileException(CFileException::open, errno, m_strPath);
    m_strTempPath = std::move(temp);
    // mkostemp makes the file private; a saved file gets the usual permissions.
    ::fchmod(m_fd, 0666 & ~CurrentUmask());
}

CAtomicFile::~CAtomicFile() { Discard(); }

void CAtomicFile::Discard() noexcept
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_strTempPath.empty()) {
        ::unlink(m_strTempPath.c_str());
        m_strTempPath.clear();
    }
}

void CAtomicFile::Commit()
{
    // fsync before rename: after a crash the name points at the old or the new data,
    // never at an empty file.
    if (::fsync(m_fd) != 0 && errno != EINVAL) {
        const int error = errno;
        Discard();
        throw CFileException(CFileException::write, error, m_strPath);
    }
    if (::close(m_fd) != 0) {
        const int error = errno;
        m_fd = -1;
        Discard();
        throw CFileException(CFileException::write, error, m_strPath);
    }
    m_fd = -1;
    if (::rename(m_strTempPath.c_str(), m_strPath.c_str()) != 0) {
        const int error = errno;
        Discard();
        throw CFileException(CFileException::rename, error, m_strPath);
    }
    m_strTempPath.clear();
}
