#include "ScanFolder.h"

#include "ChunkSupply.h"
#include "FolderInfo.h"
#include "FolderTreeTestOptions.h"
#include "TreeArena.h"
#include "OwnDescriptorTable.h"
#include "ParallelScan.h"
#include "Processors.h"
#include "Scanner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <system_error>
#include <thread>

namespace {
// Runs scan on a thread of its own whose table of descriptors is its own, as every worker
// of a parallel scan does, instead of one shared with the catalog's writer and the window
// (with the chunk supply's table apart too, about 3% of a one-thread scan's time). On the
// calling thread when no thread can be started.
template <typename Scan> int64_t WithOwnDescriptors(Scan scan)
{
    int64_t result = 0;
    std::exception_ptr error;
    try {
        std::thread thread = StartThread([&] {
            UseOwnDescriptorTable();
            try {
                result = scan();
            } catch (...) {
                error = std::current_exception();
            }
        });
        thread.join();
    } catch (const std::system_error&) {
        return scan();
    }
    if (error)
        std::rethrow_exception(error);
    return result;
}

// Threads that are running or ready to run right now, this one included (the kernel's
// procs_running); 0 when that cannot be read.
unsigned RunningThreads()
{
    FILE* stat = std::fopen("/proc/stat", "re");
    if (!stat)
        return 0;
    unsigned running = 0;
    char line[256];
    while (std::fgets(line, sizeof line, stat))
        if (std::sscanf(line, "procs_running %u", &running) == 1)
            break;
    std::fclose(stat);
    return running;
}
}  // namespace

int64_t ScanFolder(CFolderInfo& folder, const std::string& path, CScanReport* pReport, const CScanOptions* pOptions)
{
    // The arenas' chunks are cleared by the kernel on another processor while the folders
    // are read, not by the threads reading them.
    CChunkSupply supply;
    struct CSupplied {
        CTreeArena& arena;
        ~CSupplied() { arena.UseSupply(nullptr); }
    } supplied{folder.Arena()};
    supplied.arena.UseSupply(&supply);
    if (pOptions && pOptions->m_nThreads > 1) {
        CParallelScan scan(folder, path, pReport, *pOptions);
        return scan.Run(pOptions->m_pListener);
    }
    return WithOwnDescriptors([&] {
        CScanner scanner(folder, pReport, pOptions);
        return scanner.Run(folder, path);
    });
}

int DefaultScanThreads()
{
    // The processors this process may use (a pin, a container's set, a cgroup's quota), less
    // those other programs keep busy: a processor that another program keeps busy gives a
    // scan thread nothing but the switching between them.
    // The fewest of a few looks over about a millisecond: the system's own threads (writing
    // back the last file saved, say) run in short bursts, a busy program all the time.
    const unsigned usable = UsableProcessors();
    const unsigned online = std::max(std::thread::hardware_concurrency(), usable);
    unsigned running = RunningThreads();
    for (int look = 1; look < 5 && running > 1; ++look) {
        std::this_thread::sleep_for(std::chrono::microseconds(250));
        running = std::min(running, RunningThreads());
    }
    const unsigned busy = running > 1 ? running - 1 : 0;
    // The busy threads may run on any processor of the machine, and the system spreads them
    // over the idle ones first: only those that the processors outside this process's set
    // cannot take are counted against it.
    const unsigned elsewhere = online - usable;
    const unsigned busyHere = busy > elsewhere ? busy - elsewhere : 0;
    return int(std::clamp(usable > busyHere ? usable - busyHere : 1u, 1u, MAX_SCAN_THREADS));
}
