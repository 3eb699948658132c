#pragma once
// What the fuzz targets share: reporting a finding, and handing an input to a reader that
// opens files by path.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// Prints what target found and aborts, so that libFuzzer keeps the input as crash-*.
[[noreturn]] inline void FuzzFinding(const char* target, const char* what)
{
    std::fprintf(stderr, "\n*** %s finding: %s\n", target, what);
    std::fflush(stderr);
    std::abort();
}

// For a target that defines Finding(const char*): a broken invariant is a finding.
#define FUZZ_QSTR2(x) #x
#define FUZZ_QSTR(x) FUZZ_QSTR2(x)
#define CHECK(cond)                                                                \
    do {                                                                           \
        if (!(cond))                                                               \
            Finding("invariant failed: " #cond " (line " FUZZ_QSTR(__LINE__) ")"); \
    } while (0)

// The input as a file in memory, open until closed.
class CFuzzInputFile {
public:
    CFuzzInputFile(const char* target, const uint8_t* data, size_t size)
        : m_fd(::memfd_create("fuzz-input", MFD_CLOEXEC))
    {
        if (m_fd < 0)
            FuzzFinding(target, "memfd_create failed (environment, not the reader)");
        if (size > 0 && ::write(m_fd, data, size) != ssize_t(size))
            FuzzFinding(target, "writing the input failed (environment, not the reader)");
    }
    ~CFuzzInputFile() { ::close(m_fd); }
    CFuzzInputFile(const CFuzzInputFile&) = delete;
    CFuzzInputFile& operator=(const CFuzzInputFile&) = delete;

    // A path that opens the file anew.
    std::string Path() const { return "/proc/self/fd/" + std::to_string(m_fd); }

private:
    int m_fd;
};
