// In-process figures of the folder tree on generated trees (tests/support/SyntheticTree.h):
//   BM_LoadFile      read a 1,000,000-entry catalog (page cache warm), as the viewer;
//                    /fresh_pages:1 hands the freed heap back to the system between runs
//                    (malloc_trim), so each load touches new pages as in a new process;
//                    /fresh_pages:0 reuses the pages of the previous run
//   BM_LoadMemory    the same bytes from memory: the parser alone, no read calls
//   BM_Store         write a 1,000,000-entry tree to a file (no fsync)
//   BM_Scan          scan a 100,000-entry tree of real folders (dentry and inode caches warm)
//   BM_Destroy       tear a 1,000,000-entry loaded tree down
// Counters: entries/s; for loads also tree_per_file_byte, the memory the loaded tree holds
// (its arena's chunks, CTreeArena::BytesReserved, plus what it took from the heap, glibc
// mallinfo2) divided by the file's size (the budget is 1.3 for the whole process;
// this is the tree's share), and for BM_LoadMemory the MB of each kind of record.
//
// The data lives in a temporary folder ($QUORRIN_BENCH_DIR or the system's temporary
// folder), made on first use and removed at exit.

#include "Archive.h"
#include "FolderInfo.h"
#include "ProgressCounters.h"
#include "ScanFolder.h"
#include "CatalogReader.h"
#include "CatalogStore.h"
#include "SyntheticTree.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
constexpr int64_t CATALOG_ENTRIES = 1000000;
constexpr int64_t SCAN_ENTRIES = 100000;

const fs::path& DataDir()
{
    static const fs::path dir = [] {
        const char* base = std::getenv("QUORRIN_BENCH_DIR");
        fs::path d = fs::path(base && *base ? base : fs::temp_directory_path().string()) /
                     ("quorrin-bench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(DataDir(), ec);
        });
        return d;
    }();
    return dir;
}

// A generated catalog of about `entries` entries, made once per size.
const std::string& Catalog(int64_t entries)
{
    static std::map<int64_t, std::string> made;
    auto it = made.find(entries);
    if (it == made.end()) {
        const std::string path = (DataDir() / ("catalog-" + std::to_string(entries) + ".qdx")).string();
        CTreeShape shape;
        shape.m_entries = entries;
        WriteSyntheticCatalog(path, shape);
        it = made.emplace(entries, path).first;
    }
    return it->second;
}

// A generated folder of about `entries` entries, made once per size.
const std::string& Folder(int64_t entries)
{
    static std::map<int64_t, std::string> made;
    auto it = made.find(entries);
    if (it == made.end()) {
        const std::string path = (DataDir() / ("tree-" + std::to_string(entries))).string();
        CTreeShape shape;
        shape.m_entries = entries;
        MakeSyntheticFolder(path, shape);
        it = made.emplace(entries, path).first;
    }
    return it->second;
}

size_t HeapInUse()
{
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

void SetLoadCounters(benchmark::State& state, int64_t entries, size_t fileSize, size_t heapBefore, size_t heapAfter,
                     size_t arena)
{
    const double tree = double(heapAfter - heapBefore) + double(arena);
    state.SetItemsProcessed(state.iterations() * entries);
    state.SetBytesProcessed(state.iterations() * int64_t(fileSize));
    state.counters["file_MB"] = double(fileSize) / 1e6;
    state.counters["arena_MB"] = double(arena) / 1e6;
    state.counters["heap_MB"] = double(heapAfter - heapBefore) / 1e6;
    state.counters["tree_per_file_byte"] = tree / double(fileSize);
    state.counters["tree_bytes_per_entry"] = tree / double(entries);
}

void BM_LoadFile(benchmark::State& state)
{
    const std::string& path = Catalog(state.range(0));
    const bool freshPages = state.range(1) != 0;
    const size_t fileSize = fs::file_size(path);
    size_t heapBefore = 0, heapAfter = 0, arena = 0;
    int64_t entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        heapBefore = HeapInUse();
        state.ResumeTiming();
        std::unique_ptr<CFolderInfo> root = LoadCatalog(path).m_pRoot;
        state.PauseTiming();
        heapAfter = HeapInUse();
        arena = root->Arena().BytesReserved();
        entries = root->m_folderCount + root->m_fileCount;
        root.reset();
        if (freshPages)
            malloc_trim(0);
        state.ResumeTiming();
    }
    SetLoadCounters(state, entries, fileSize, heapBefore, heapAfter, arena);
}
BENCHMARK(BM_LoadFile)
    ->ArgNames({"entries", "fresh_pages"})
    ->Args({CATALOG_ENTRIES, 0})
    ->Args({CATALOG_ENTRIES, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Where a loaded tree's memory goes, in MB, by walking it: records and lists are in the
// tree's arena, and the rest of the arena is names and not yet used space.
void SetMemoryBreakdown(benchmark::State& state, CFolderInfo& root)
{
    double folderNodes = 0, fileRecords = 0, childLists = 0;
    std::vector<const CFolderInfo*> pending{&root};
    while (!pending.empty()) {
        const CFolderInfo* f = pending.back();
        pending.pop_back();
        folderNodes += sizeof(CFolderInfo);
        fileRecords += double(f->m_files.capacity() * sizeof(CFileInfo));
        childLists += double(f->m_subFolders.capacity() * sizeof(void*));
        for (const auto& c : f->m_subFolders)
            pending.push_back(c.get());
    }
    state.counters["MB_folder_nodes"] = folderNodes / 1e6;
    state.counters["MB_file_records"] = fileRecords / 1e6;
    state.counters["MB_child_lists"] = childLists / 1e6;
    // Names, and what the arena has reserved but not handed out yet.
    state.counters["MB_names_and_slack"] =
        (double(root.Arena().BytesReserved()) - folderNodes - fileRecords - childLists) / 1e6;
}

void BM_LoadMemory(benchmark::State& state)
{
    const std::string& path = Catalog(state.range(0));
    std::vector<uint8_t> bytes(fs::file_size(path));
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    bool measured = false;
    size_t heapBefore = 0, heapAfter = 0, arena = 0;
    int64_t entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        heapBefore = HeapInUse();
        auto root = std::make_unique<CFolderInfo>();
        state.ResumeTiming();
        CArchive ar(std::span<const uint8_t>(bytes.data(), bytes.size()));
        ReadCatalogHeader(ar);
        root->Serialize(ar);
        state.PauseTiming();
        heapAfter = HeapInUse();
        arena = root->Arena().BytesReserved();
        entries = root->m_folderCount + root->m_fileCount;
        if (!measured)
            SetMemoryBreakdown(state, *root), measured = true;
        root.reset();
        state.ResumeTiming();
    }
    SetLoadCounters(state, entries, bytes.size(), heapBefore, heapAfter, arena);
}
BENCHMARK(BM_LoadMemory)->Arg(CATALOG_ENTRIES)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Store(benchmark::State& state)
{
    CTreeShape shape;
    shape.m_entries = state.range(0);
    auto root = MakeSyntheticTree(shape);
    const std::string path = (DataDir() / "store.qdx").string();
    int64_t written = 0;
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        CArchive ar(fd, CArchive::store, path);
        StoreCatalog(ar, {root->m_folderCount, 0}, *root);
        ar.Flush();
        ::close(fd);
        written = int64_t(fs::file_size(path));
    }
    state.SetItemsProcessed(state.iterations() * shape.m_entries);
    state.SetBytesProcessed(state.iterations() * written);
}
BENCHMARK(BM_Store)->Arg(CATALOG_ENTRIES)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Scan(benchmark::State& state)
{
    const std::string& path = Folder(state.range(0));
    int64_t entries = 0;
    for (auto _ : state) {
        auto root = std::make_unique<CFolderInfo>();
        CScanReport report;
        ScanFolder(*root, path, &report);
        state.PauseTiming();
        entries = report.m_folders + report.m_files;
        root.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(BM_Scan)->Arg(SCAN_ENTRIES)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Destroy(benchmark::State& state)
{
    const std::string& path = Catalog(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CFolderInfo> root = LoadCatalog(path).m_pRoot;
        state.ResumeTiming();
        root.reset();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Destroy)->Arg(CATALOG_ENTRIES)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
