// The floor a one-thread scan is measured against: a plain walk of a folder tree with
// openat, getdents64 and fstatat, one thread, nothing kept but counts and a byte sum.
//   c_walk DIR    prints "FOLDERS FILES BYTES"
// No names are decoded and nothing is written, so what Brindlet spends beyond it is its
// own (names, records, the catalog).

#include "Dirent64.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    // One frame per open folder: its descriptor and the subfolders still to enter. Only
    // the chain from the top is open, so a folder with many subfolders needs no more
    // descriptors than a deep one.
    struct Frame {
        int fd;
        std::vector<std::string> subfolders;
        size_t next = 0;
    };
    const int top = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) {
        std::fprintf(stderr, "%s: %s: %s\n", argv[0], argv[1], std::strerror(errno));
        return 1;
    }
    std::vector<char> buffer(size_t{64} * 1024);
    uint64_t folders = 0, files = 0, bytes = 0;
    std::vector<Frame> stack;
    auto list = [&](int fd) {
        Frame frame{fd, {}};
        for (;;) {
            const long n = ::syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
            if (n <= 0)
                break;
            for (long at = 0; at < n;) {
                const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer.data() + at);
                at += entry->d_reclen;
                if (IsDotOrDotDot(entry->d_name))
                    continue;
                struct stat st;
                if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                if (S_ISDIR(st.st_mode)) {
                    ++folders;
                    frame.subfolders.emplace_back(entry->d_name);
                } else {
                    ++files;
                    bytes += uint64_t(st.st_size);
                }
            }
        }
        stack.push_back(std::move(frame));
    };
    list(top);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.subfolders.size()) {
            ::close(frame.fd);
            stack.pop_back();
            continue;
        }
        const int sub =
            ::openat(frame.fd, frame.subfolders[frame.next++].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0)
            list(sub);
    }
    std::printf("%llu %llu %llu\n", (unsigned long long)folders, (unsigned long long)files, (unsigned long long)bytes);
    return 0;
}
