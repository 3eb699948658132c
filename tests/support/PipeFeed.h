#pragma once
// A pipe for tests of catalogs given as streams: a writer thread hands it bytes, then
// closes it; Path() names its reading end as a shell's <(...) does.

#include <unistd.h>

#include <csignal>
#include <stdexcept>
#include <string>
#include <thread>

// A pipe whose writer hands it bytes, then closes it; path names its reading end.
class CPipeFeed {
public:
    explicit CPipeFeed(std::string bytes) : m_bytes(std::move(bytes))
    {
        std::signal(SIGPIPE, SIG_IGN);  // a reader that stops early must not end the test
        int ends[2];
        if (::pipe(ends) != 0)
            throw std::runtime_error("pipe");
        m_read = ends[0];
        m_writer = std::thread([this, fd = ends[1]] {
            size_t done = 0;
            while (done < m_bytes.size()) {
                const ssize_t n = ::write(fd, m_bytes.data() + done, m_bytes.size() - done);
                if (n <= 0)
                    break;
                done += size_t(n);
            }
            ::close(fd);
        });
    }
    ~CPipeFeed()
    {
        ::close(m_read);  // a writer still waiting gets EPIPE
        m_writer.join();
    }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(m_read); }

private:
    std::string m_bytes;
    int m_read = -1;
    std::thread m_writer;
};
