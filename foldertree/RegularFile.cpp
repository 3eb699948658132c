#include "RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

int NotRegularFileError(mode_t mode)
{
    if (S_ISREG(mode))
        return 0;
    return S_ISDIR(mode) ? EISDIR : ERROR_NOT_REGULAR_FILE;
}

namespace {
// Opens path read-only without waiting and gives the descriptor, with O_NONBLOCK cleared
// (reads wait for data as a stream's reader must), when refusal(its mode) is 0.
template <typename Refusal> int Open(const std::string& path, int& error, struct stat& st, Refusal refusal)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer, and some
    // devices wait in open too. The check is on the opened descriptor, so nothing can be
    // swapped in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    error = ::fstat(fd, &st) != 0 ? errno : refusal(st.st_mode);
    if (error == 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        error = errno;
    if (error != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
}  // namespace

int OpenRegularFile(const std::string& path, int& error, struct stat* st)
{
    struct stat own;
    return Open(path, error, st ? *st : own, NotRegularFileError);
}

int OpenWithoutWaiting(const std::string& path, int& error, struct stat& st)
{
    return Open(path, error, st, [](mode_t mode) { return S_ISDIR(mode) ? EISDIR : 0; });
}
