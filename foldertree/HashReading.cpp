#include "HashReading.h"

#include "ArchiveException.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/openat2.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include <xxhash.h>

namespace {
// Once the kernel has said it has no openat2, plain openat with O_NOFOLLOW (which guards
// the last part only) is all there is.
std::atomic<bool> g_bNoOpenat2{false};

int OpenFolderBelow(int dirFd, const char* name, int& error)
{
    return OpenBelow(dirFd, name, O_DIRECTORY, false, error);
}

int Openat2(int dirFd, const char* name, int flags)
{
    struct open_how how {};
    how.flags = uint64_t(flags);
    // A symbolic link put in place of a folder since the scan must not lead the reading
    // elsewhere: the scan never followed one either.
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
    return int(::syscall(SYS_openat2, dirFd, name, &how, sizeof how));
}
}  // namespace

int OpenBelow(int dirFd, const char* name, int flags, bool noAtime, int& error)
{
    const int all = flags | O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | (noAtime ? O_NOATIME : 0);
    int fd = -1;
    if (!g_bNoOpenat2.load(std::memory_order_relaxed)) {
        fd = Openat2(dirFd, name, all);
        if (fd < 0 && errno == ENOSYS) {
            g_bNoOpenat2.store(true, std::memory_order_relaxed);
            fd = ::openat(dirFd, name, all);
        }
    } else {
        fd = ::openat(dirFd, name, all);
    }
    if (fd < 0 && errno == EPERM && noAtime)
        return OpenBelow(dirFd, name, flags, false, error);  // not the file's owner
    if (fd < 0) {
        error = errno;
        return -1;
    }
    // Reads wait for data from here on.
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        error = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

CParentFolder::CParentFolder(int rootFd, const std::string& relative)
{
    if (relative.size() < PATH_MAX) {
        m_nFd = rootFd;
        m_strLeaf = relative;
        return;
    }
    // Pieces that each fit one call, cut at slashes.
    m_nFd = rootFd;
    size_t from = 0;
    const size_t last = relative.rfind('/');
    while (m_nFd >= 0 && from < last) {
        size_t to = last;
        if (to - from >= PATH_MAX)
            to = relative.rfind('/', from + PATH_MAX - 1);
        if (to == std::string::npos || to <= from) {
            m_nError = ENAMETOOLONG;  // a single name longer than any the system makes
            break;
        }
        const int next = OpenFolderBelow(m_nFd, relative.substr(from, to - from).c_str(), m_nError);
        if (m_bOwned)
            ::close(m_nFd);
        m_nFd = next;
        m_bOwned = next >= 0;
        from = to + 1;
    }
    if (m_nError != 0 && m_bOwned) {
        ::close(m_nFd);
        m_bOwned = false;
    }
    if (m_nError != 0)
        m_nFd = -1;
    m_strLeaf = relative.substr(last + 1);
}

CParentFolder::~CParentFolder()
{
    if (m_bOwned)
        ::close(m_nFd);
}

bool FirstExtentPlace(int fd, uint64_t& place)
{
    // The request and room for one extent after it, as the call lays them out.
    alignas(struct fiemap) std::byte room[sizeof(struct fiemap) + sizeof(struct fiemap_extent)] = {};
    auto* map = reinterpret_cast<struct fiemap*>(room);
    map->fm_start = 0;
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_extent_count = 1;
    if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0)
        return false;
    place = map->fm_mapped_extents == 0 ? 0 : map->fm_extents[0].fe_physical;
    return true;
}

void CHashReader::CFreeState::operator()(XXH3_state_s* state) const { XXH3_freeState(state); }

CHashReader::CHashReader(const std::atomic<bool>* cancel, const std::atomic<bool>& stop, size_t chunk)
    : m_pCancel(cancel), m_stop(stop), m_nChunk(chunk), m_buffer(new std::byte[chunk]), m_pState(XXH3_createState())
{
    if (!m_pState)
        throw std::bad_alloc();
}

CHashReader::~CHashReader() = default;

void CHashReader::CheckStop() const
{
    if ((m_pCancel && m_pCancel->load(std::memory_order_relaxed)) || m_stop.load(std::memory_order_relaxed))
        throw CCancelledException();
}

void CHashReader::NoteBroughtIn(uint64_t offset, uint64_t length)
{
    if (!m_brought.empty() && m_brought.back().first + m_brought.back().second == offset)
        m_brought.back().second += length;
    else
        m_brought.emplace_back(offset, length);
}

ssize_t CHashReader::ReadChunk(int fd, uint64_t offset)
{
    size_t have = 0;
    if (m_bProbe) {
        struct iovec part = {m_buffer.get(), m_nChunk};
        const ssize_t cached = ::preadv2(fd, &part, 1, off_t(offset), RWF_NOWAIT);
        if (cached > 0)
            have = size_t(cached);
        else if (cached < 0 && errno != EAGAIN)
            m_bProbe = false;  // not offered here: every read counts as one that brought its data in
        if (cached == 0 || have == m_nChunk)
            return cached;  // the end, or a chunk that was all in the cache
    }
    for (;;) {
        const ssize_t n = ::pread(fd, m_buffer.get() + have, m_nChunk - have, off_t(offset + have));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return have > 0 ? ssize_t(have) : -1;
        NoteBroughtIn(offset + have, uint64_t(n));
        return ssize_t(have + size_t(n));
    }
}

// What this file's reads brought into the page cache goes again; what was there before
// stays for whoever put it there.
void CHashReader::DropBroughtIn(int fd)
{
    for (const auto& [offset, length] : m_brought)
        ::posix_fadvise(fd, off_t(offset), off_t(length), POSIX_FADV_DONTNEED);
    m_brought.clear();
}

CHashReader::Outcome CHashReader::Read(int fd, uint64_t expected, CContentHashes::Hash& hash,
                                       std::atomic<int64_t>& readBytes, int& error)
{
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    XXH3_128bits_reset(m_pState.get());
    m_brought.clear();
    uint64_t offset = 0;
    Outcome outcome = Outcome::hashed;
    for (;;) {
        CheckStop();
        const ssize_t n = ReadChunk(fd, offset);
        if (n < 0) {
            error = errno;
            if (error == ENOMEM)
                throw std::bad_alloc();
            outcome = Outcome::readError;
            break;
        }
        if (n == 0)
            break;
        XXH3_128bits_update(m_pState.get(), m_buffer.get(), size_t(n));
        offset += uint64_t(n);
        readBytes.store(readBytes.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
        if (offset > expected) {
            outcome = Outcome::grown;  // no need to read on: it is not what the scan saw
            break;
        }
    }
    DropBroughtIn(fd);
    if (outcome == Outcome::hashed) {
        XXH128_canonical_t canonical;
        XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(m_pState.get()));
        static_assert(sizeof canonical.digest == sizeof(CContentHashes::Hash));
        std::memcpy(hash.data(), canonical.digest, hash.size());
    }
    return outcome;
}
