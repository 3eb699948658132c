// library_index_phases CATALOG...: the two halves of building the index, one catalog after
// the other on one thread: reading a catalog into the search's order (CCatalogNames) and
// writing its index part (CPartWriter, to a scratch file that is removed again). Prints the
// processor time of each per entry and the parts' size, for telling where a build's time
// goes without a profiler.
#include "CatalogNames.h"
#include "IndexPart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

double ThreadSeconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CATALOG...\n", argv[0]);
        return 2;
    }
    const std::atomic<bool> never{false};
    CCatalogNames names;
    CPartWriter writer;
    std::string scratch = "/tmp/library_index_phases-XXXXXX";
    double reading = 0, writing = 0;
    uint64_t entries = 0, bytes = 0;
    for (int i = 1; i < argc; ++i) {
        const double t0 = ThreadSeconds();
        const CStreamOutcome read = names.Read(argv[i], never, nullptr);
        const double t1 = ThreadSeconds();
        if (read.m_status != LoadStatus::loaded) {
            std::fprintf(stderr, "%s: not read\n", argv[i]);
            return 1;
        }
        std::string path = scratch;
        const int fd = ::mkstemp(path.data());
        if (fd < 0) {
            std::perror("mkstemp");
            return 1;
        }
        const double t2 = ThreadSeconds();
        writer.Write(fd, path, 1, names);
        const double t3 = ThreadSeconds();
        struct stat st;
        if (::fstat(fd, &st) == 0)
            bytes += uint64_t(st.st_size);
        ::close(fd);
        ::unlink(path.c_str());
        reading += t1 - t0;
        writing += t3 - t2;
        entries += names.Size();
    }
    const double perEntry = entries ? 1e9 / double(entries) : 0;
    std::printf(
        "%llu entries: reading %.3f s (%.0f ns/entry), writing the part %.3f s (%.0f ns/entry), "
        "%.1f bytes/entry\n",
        (unsigned long long)entries, reading, reading * perEntry, writing, writing * perEntry,
        entries ? double(bytes) / double(entries) : 0.0);
    return 0;
}
