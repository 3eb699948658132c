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

int OpenRegularFile(const std::string& path, int& error, struct stat* st)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer, and some
    // devices wait in open too. The check is on the opened descriptor, so nothing can be
    // swapped in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    struct stat own;
    struct stat& status = st ? *st : own;
    error = ::fstat(fd, &status) != 0 ? errno : NotRegularFileError(status.st_mode);
    if (error == 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        error = errno;
    if (error != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
