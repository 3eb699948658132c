#pragma once
// Reading one open folder's entries: the system-call part of a scan, kept apart from the
// building of records (a one-thread scan and each worker of a parallel one list this way).

#include "FolderTreeTestOptions.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>
#include <system_error>
#include <vector>

// One entry a scan leaves out, by device and inode (the save's own temporary file).
struct CLeftOutEntry {
    bool m_bAny = false;
    uint64_t m_device = 0;
    uint64_t m_inode = 0;
};

// A folder as the system knows it, whatever its path: a scan checks it before it goes on
// in a folder it reached again, or by a path, since a folder may be moved meanwhile.
struct CFolderId {
    uint64_t dev = 0;
    uint64_t ino = 0;
    bool operator==(const CFolderId&) const = default;
};

// The identity of the folder open as fd; all zero when it cannot be read.
inline CFolderId IdOf(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return {};
    return {st.st_dev, st.st_ino};
}

// A folder that could not be opened or listed for want of something the whole process
// lacks (a free descriptor, memory) is not unreadable: another try could read it. Such an
// error fails the scan instead of leaving the folder empty in the catalog.
inline void ThrowIfProcessLimit(int error)
{
    if (error == ENOMEM)
        throw std::bad_alloc();
    if (error == EMFILE || error == ENFILE)
        throw std::system_error(error, std::generic_category());
}

// What a scan asks of each entry, and how.
inline constexpr unsigned ENTRY_STATX_MASK =
    STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_BTIME;
inline constexpr int ENTRY_STATX_FLAGS = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT;

// Calls add(name, &statx) for each entry of the folder open as fd, in listing order, except
// "." and "..", entries gone since they were listed and the entry to leave out. With
// deferFolders, an entry the listing itself names a folder comes as add(name, nullptr):
// the caller reads its fields through the descriptor it opens it with, which spares a
// lookup of its name (a fifth of a scan's lookups).
// Returns true when the listing is complete; else listError holds why it broke off (0 when
// stop became true).
template <typename Add> bool ForEachFolderEntry(int fd, std::vector<char>& buffer, const CLeftOutEntry& leaveOut,
                                                int& listError, Add&& add, const std::atomic<bool>* stop = nullptr,
                                                bool deferFolders = false)
{
    struct statx sx;
    for (;;) {
        if (stop && stop->load(std::memory_order_relaxed)) {
            listError = 0;
            return false;
        }
        const ssize_t n = ::getdents64(fd, buffer.data(), buffer.size());
        if (n <= 0) {
            listError = n == 0 ? 0 : errno;
            return n == 0;  // an error ends the listing like its end
        }
        for (ssize_t offset = 0; offset < n;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer.data() + offset);
            offset += entry->d_reclen;
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            if (deferFolders && entry->d_type == DT_DIR) {
                add(std::string_view(name), static_cast<const struct statx*>(nullptr));
                continue;
            }
            if (::statx(fd, name, ENTRY_STATX_FLAGS, ENTRY_STATX_MASK, &sx) != 0) {
                if (errno == ENOENT)
                    continue;  // gone since it was listed
                // Still record the entry, with what the listing itself says.
                std::memset(&sx, 0, sizeof sx);
                sx.stx_mode = S_IWUSR | (entry->d_type == DT_DIR   ? S_IFDIR
                                         : entry->d_type == DT_LNK ? S_IFLNK
                                                                   : S_IFREG);
            }
            if (leaveOut.m_bAny && sx.stx_ino == leaveOut.m_inode &&
                makedev(sx.stx_dev_major, sx.stx_dev_minor) == leaveOut.m_device)
                continue;
            add(std::string_view(name), static_cast<const struct statx*>(&sx));
        }
    }
}

// Whether a test makes this opening of a folder fail (FolderTreeTestOptions.h); errno is
// then set.
inline bool FolderOpenFails()
{
    if (!InjectedFault(g_folderTreeTestOptions.m_nFailOpen))
        return false;
    errno = g_folderTreeTestOptions.m_nOpenErrno.load(std::memory_order_relaxed);
    return true;
}

// openat and close as plain system calls: the C library's wrappers are thread cancellation
// points, which a scan never uses and which cost a little on each of a million calls. The
// thread sanitizer follows descriptors through the wrappers, so it gets those.
#if defined(__SANITIZE_THREAD__)
inline int OpenFolderAt(int dirFd, const char* name)
{
    if (FolderOpenFails())
        return -1;
    return ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

inline void CloseFolder(int fd) { ::close(fd); }
#else
inline int OpenFolderAt(int dirFd, const char* name)
{
    if (FolderOpenFails())
        return -1;
    return int(::syscall(SYS_openat, dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

inline void CloseFolder(int fd) { ::syscall(SYS_close, fd); }
#endif
