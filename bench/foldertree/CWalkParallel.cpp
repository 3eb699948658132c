// The floor a parallel scan is measured against: a walk of a folder tree by N threads that
// share one queue of folders, each listing a folder with getdents64 and statx and queueing
// its subfolders; nothing kept but counts and a byte sum.
//   c_walk_parallel THREADS DIR    prints "FOLDERS FILES BYTES"
// No names are decoded, no tree is built and nothing is written: what Brindlet spends beyond
// it on the same processors is its own.

#include "Dirent64.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

class CWalk {
public:
    explicit CWalk(std::string top) { m_queue.push_back(std::move(top)); }

    void Work()
    {
        std::vector<char> buffer(size_t{64} * 1024);
        uint64_t folders = 0, files = 0, bytes = 0;
        std::vector<std::string> found;
        for (;;) {
            std::string path;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [&] { return !m_queue.empty() || m_nBusy == 0; });
                if (m_queue.empty())
                    break;
                path = std::move(m_queue.front());
                m_queue.pop_front();
                ++m_nBusy;
            }
            found.clear();
            List(path, buffer, found, folders, files, bytes);
            {
                std::lock_guard lock(m_mutex);
                for (std::string& sub : found)
                    m_queue.push_back(std::move(sub));
                --m_nBusy;
            }
            m_ready.notify_all();
        }
        m_nFolders += folders;
        m_nFiles += files;
        m_nBytes += bytes;
    }

    void Print() const
    {
        std::printf("%llu %llu %llu\n", (unsigned long long)m_nFolders, (unsigned long long)m_nFiles,
                    (unsigned long long)m_nBytes);
    }

private:
    static void List(const std::string& path, std::vector<char>& buffer, std::vector<std::string>& found,
                     uint64_t& folders, uint64_t& files, uint64_t& bytes)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        for (;;) {
            const long n = ::syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
            if (n <= 0)
                break;
            for (long at = 0; at < n;) {
                const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer.data() + at);
                at += entry->d_reclen;
                if (IsDotOrDotDot(entry->d_name))
                    continue;
                struct statx st;
                if (::statx(fd, entry->d_name, AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_SIZE | STATX_MTIME, &st) != 0)
                    continue;
                if (S_ISDIR(st.stx_mode)) {
                    ++folders;
                    found.push_back(path + "/" + entry->d_name);
                } else {
                    ++files;
                    bytes += st.stx_size;
                }
            }
        }
        ::close(fd);
    }

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::string> m_queue;
    int m_nBusy = 0;
    std::atomic<uint64_t> m_nFolders{0}, m_nFiles{0}, m_nBytes{0};
};

}  // namespace

int main(int argc, char** argv)
{
    const int threads = argc == 3 ? std::atoi(argv[1]) : 0;
    if (threads < 1) {
        std::fprintf(stderr, "usage: %s THREADS DIR\n", argv[0]);
        return 2;
    }
    CWalk walk(argv[2]);
    std::vector<std::thread> workers;
    workers.reserve(size_t(threads));
    for (int i = 0; i < threads; ++i)
        workers.emplace_back([&] { walk.Work(); });
    for (std::thread& worker : workers)
        worker.join();
    walk.Print();
    return 0;
}
