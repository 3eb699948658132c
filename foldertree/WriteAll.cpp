/*
 * Drains the buffer through write(2); an exception can leave earlier bytes already written.
 */
#include "WriteAll.h"

#include "ArchiveException.h"

#include <unistd.h>

#include <cerrno>

void WriteAll(int fd, const std::string& path, const void* data, size_t size)
{
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero sets no errno, and retrying it could loop forever.
        if (n <= 0)
            throw CFileException(CFileException::write, n < 0 ? errno : ENOSPC, path);
        p += n;
        size -= size_t(n);
    }
}
