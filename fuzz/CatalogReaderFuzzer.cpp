// libFuzzer target for the structure-file reader: the bytes go to a loading
// archive in memory, then ReadCatalogHeader and a blank root's Serialize, exactly as
// the viewer reads a file, and after a complete tree the extension block that follows it.
// The only acceptable failure is CArchiveException; anything else (another exception, a
// sanitizer report, a broken invariant below) is a finding.
//
// Beyond "did not crash", every run checks what the reader promises:
// - no recursion whose depth the file controls: the load runs on a thread with a 64 KiB
//   stack. An input of 256 KiB (scripts/fuzz.sh's -max_len) nests up to ~3,800 folders,
//   and even a lean recursion (16 bytes a level) would overflow that stack, which ASan
//   reports as a stack-overflow; the iterative reader needs a few KiB;
// - no allocation sized by an unchecked count: every heap allocation the load makes is
//   watched through the sanitizer's malloc hooks, and the tree's arena by its size; the
//   largest single block, the peak growth of live heap and the arena must stay within a
//   constant plus a small multiple of the input size (a count can only be believed as far
//   as the bytes left can back it);
// and, for the tree it built (complete, or the partial tree an error leaves):
// - parent links, names within their limits and free of line breaks, and the totals of
//   the tree's rules (m_totalSize = own file sizes + children's totals) hold everywhere;
// - the load counters equal the records reachable in a complete tree (at least those in a
//   partial one);
// - a complete tree stored again and read back gives the same tree (the writer and the
//   reader agree), unless a name fills its whole buffer: such a line is cut without its
//   line feed by the format's own rule and cannot come back the same.

#include "Archive.h"
#include "ArchiveException.h"
#include "ExtensionBlock.h"
#include "FolderInfo.h"
#include "FuzzSupport.h"
#include "ProgressCounters.h"
#include "CatalogStore.h"

#include <pthread.h>
#include <sanitizer/allocator_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <span>
#include <vector>

namespace {
constexpr size_t LOAD_STACK_BYTES = size_t{64} * 1024;
// The tree's arena takes 256 KiB blocks whatever the input; everything else must scale with
// the input. A loaded entry costs a few times its smallest record in memory (a folder
// record of 68 bytes becomes a ~150-byte node plus a pointer in its parent's list; vectors
// may double), so these bounds are generous for an honest reader and still far below
// what one count taken at its word (up to 2^32 records) would ask for.
constexpr size_t FIXED_ALLOWANCE = 1 << 20;
constexpr size_t MAX_BLOCK_PER_INPUT_BYTE = 4;
constexpr size_t MAX_GROWTH_PER_INPUT_BYTE = 8;
// The tree's arena (foldertree/TreeArena.cpp) holds every record and list; it takes a first
// 64 KiB block from the heap (seen by the hooks), then chunks of 2 MiB from mmap, and a
// chunk of its own for each block over 256 KiB (not seen by them), so it is judged by
// CTreeArena::BytesReserved instead. An honest load of an input within -max_len fills at
// most one or two chunks; four more than the input's share means the reader reserved far
// more than the input can fill.
constexpr size_t ARENA_ALLOWANCE = (64 << 10) + (8 << 20);

[[noreturn]] void Finding(const char* what) { FuzzFinding("catalog reader", what); }

// ---- allocation watch (only on the load thread, only while a load runs) ----

thread_local bool t_bWatching = false;
thread_local int64_t t_nLive = 0;
thread_local int64_t t_nPeak = 0;
thread_local size_t t_nLargest = 0;

void OnMalloc(const volatile void*, size_t size)
{
    if (!t_bWatching)
        return;
    if (size > t_nLargest)
        t_nLargest = size;
    t_nLive += int64_t(size);
    if (t_nLive > t_nPeak)
        t_nPeak = t_nLive;
}

void OnFree(const volatile void* p)
{
    if (!t_bWatching || !p)
        return;
    t_nLive -= int64_t(__sanitizer_get_allocated_size(const_cast<const void*>(p)));
}

void StartWatch()
{
    t_nLive = t_nPeak = 0;
    t_nLargest = 0;
    t_bWatching = true;
}

void CheckWatch(size_t inputSize)
{
    t_bWatching = false;
    if (t_nLargest > FIXED_ALLOWANCE + MAX_BLOCK_PER_INPUT_BYTE * inputSize) {
        std::fprintf(stderr, "largest block %zu bytes for %zu input bytes\n", t_nLargest, inputSize);
        Finding("an allocation out of proportion to the input (a count taken at its word?)");
    }
    if (size_t(t_nPeak) > FIXED_ALLOWANCE + MAX_GROWTH_PER_INPUT_BYTE * inputSize) {
        std::fprintf(stderr, "peak heap growth %lld bytes for %zu input bytes\n", (long long)t_nPeak, inputSize);
        Finding("heap growth out of proportion to the input");
    }
}

// ---- tree invariants ----

int64_t WrapAdd(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
int64_t WrapSub(int64_t a, int64_t b) { return int64_t(uint64_t(a) - uint64_t(b)); }

struct CTreeFacts {
    int64_t m_folders = 0;  // reachable folders, the root not counted
    int64_t m_files = 0;    // reachable files
    bool m_bNameAtLimit = false;
};

void CheckEntry(const CFileInfo& entry, CTreeFacts& facts)
{
    const std::u16string_view longName = entry.m_findData.cFileName();
    const std::u16string_view shortName = entry.m_findData.cAlternateFileName();
    CHECK(longName.size() <= MAX_FILE_NAME);
    CHECK(shortName.size() <= MAX_ALTERNATE_NAME);
    for (std::u16string_view name : {longName, shortName})
        for (char16_t unit : name)
            CHECK(unit != u'\n' && unit != u'\r');
    if (longName.size() == MAX_FILE_NAME || shortName.size() == MAX_ALTERNATE_NAME)
        facts.m_bNameAtLimit = true;
}

// Walks the tree without recursion and checks every folder; returns what it counted.
CTreeFacts CheckTree(const CFolderInfo& root)
{
    CTreeFacts facts;
    CHECK(root.m_parent == nullptr);
    std::vector<const CFolderInfo*> pending{&root};
    while (!pending.empty()) {
        const CFolderInfo& folder = *pending.back();
        pending.pop_back();
        CheckEntry(folder, facts);
        int64_t total = 0;
        for (const CFileInfo& file : folder.m_files)
            total = WrapAdd(total, int64_t(file.GetSize())), CheckEntry(file, facts);
        for (const auto& child : folder.m_subFolders) {
            CHECK(child != nullptr);
            CHECK(child->m_parent == &folder);
            total = WrapAdd(total, child->m_totalSize);
            pending.push_back(child.get());
        }
        CHECK(folder.m_totalSize == total);
        facts.m_folders += int64_t(folder.m_subFolders.size());
        facts.m_files += int64_t(folder.m_files.size());
    }
    return facts;
}

// ---- writer/reader agreement ----

// The loaded m_fileCount is summed over the subtree; the file holds the folder's own
// count. Puts the own counts back (before) or the summed ones (after), so the tree can be
// stored as the save job would store it.
void SetOwnFileCounts(CFolderInfo& root, bool own)
{
    std::vector<CFolderInfo*> order{&root};
    for (size_t i = 0; i < order.size(); ++i)
        for (auto& child : order[i]->m_subFolders)
            order.push_back(child.get());
    if (own) {
        // Parents before children: a parent's sum needs the children's summed counts.
        for (CFolderInfo* f : order)
            for (auto& child : f->m_subFolders)
                f->m_fileCount = WrapSub(f->m_fileCount, child->m_fileCount);
    } else {
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            for (auto& child : (*it)->m_subFolders)
                (*it)->m_fileCount = WrapAdd((*it)->m_fileCount, child->m_fileCount);
    }
}

bool SameEntry(const CFileInfo& a, const CFileInfo& b)
{
    const WIN32_FIND_DATAW& x = a.m_findData;
    const WIN32_FIND_DATAW& y = b.m_findData;
    return x.dwFileAttributes == y.dwFileAttributes && x.ftCreationTime == y.ftCreationTime &&
           x.ftLastAccessTime == y.ftLastAccessTime && x.ftLastWriteTime == y.ftLastWriteTime &&
           x.nFileSizeHigh == y.nFileSizeHigh && x.nFileSizeLow == y.nFileSizeLow && x.dwReserved0 == y.dwReserved0 &&
           x.dwReserved1 == y.dwReserved1 && x.cFileName() == y.cFileName() &&
           x.cAlternateFileName() == y.cAlternateFileName();
}

void CheckSameTree(const CFolderInfo& a, const CFolderInfo& b)
{
    std::vector<std::pair<const CFolderInfo*, const CFolderInfo*>> pending{{&a, &b}};
    while (!pending.empty()) {
        auto [x, y] = pending.back();
        pending.pop_back();
        CHECK(SameEntry(*x, *y));
        CHECK(x->m_folderCount == y->m_folderCount);
        CHECK(x->m_fileCount == y->m_fileCount);
        CHECK(x->m_totalSize == y->m_totalSize);
        CHECK(x->m_files.size() == y->m_files.size());
        CHECK(x->m_subFolders.size() == y->m_subFolders.size());
        for (size_t i = 0; i < x->m_files.size(); ++i)
            CHECK(SameEntry(x->m_files[i], y->m_files[i]));
        for (size_t i = 0; i < x->m_subFolders.size(); ++i)
            pending.push_back({x->m_subFolders[i].get(), y->m_subFolders[i].get()});
    }
}

void CheckRoundTrip(CFolderInfo& root, const CCatalogHeader& header)
{
    const int fd = memfd_create("qdx-roundtrip", MFD_CLOEXEC);
    if (fd < 0)
        Finding("memfd_create failed (environment, not the reader)");
    SetOwnFileCounts(root, true);
    {
        CArchive ar(fd, CArchive::store, "roundtrip");
        StoreCatalog(ar, header, root);
        ar.Flush();
    }
    SetOwnFileCounts(root, false);
    const off_t size = lseek(fd, 0, SEEK_END);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    CHECK(pread(fd, bytes.data(), bytes.size(), 0) == ssize_t(size));
    close(fd);

    CArchive ar(std::span<const uint8_t>(bytes.data(), bytes.size()));
    CFolderInfo again;
    const CCatalogHeader header2 = ReadCatalogHeader(ar);  // a throw here is a finding
    again.Serialize(ar);
    CHECK(header2.m_folderTotal == header.m_folderTotal && header2.m_fileTotal == header.m_fileTotal);
    CHECK(ar.Position() == bytes.size());
    CheckSameTree(root, again);
}

// ---- one input ----

struct CInput {
    const uint8_t* data;
    size_t size;
};

void LoadOne(const CInput& in)
{
    CProgressCounters progress;
    CArchive ar(std::span<const uint8_t>(in.data, in.size));
    ar.m_pProgress = &progress;
    CFolderInfo root;
    CCatalogHeader header;
    bool complete = false;
    StartWatch();
    try {
        header = ReadCatalogHeader(ar);
        root.Serialize(ar);
        complete = true;
    } catch (const CArchiveException& e) {
        if (e.m_cause != CArchiveException::endOfFile)
            Finding("CArchiveException other than end of file from a loading archive");
    }
    if (complete) {
        // What follows the tree never makes it unreadable: a verdict, never a throw.
        CMemoryBlockSource rest({in.data, in.size});
        const CBlockContents block = ReadExtensionBlock(
            rest, ar.Position(), uint64_t(ReadCounter(progress.m_loadedFiles)), ExtrasWanted::hashes);
        CHECK(block.m_verdict != BlockVerdict::absent || ar.Position() == in.size);
        CHECK(block.m_verdict == BlockVerdict::intact || (!block.m_extras.m_facts && !block.m_extras.m_hashes));
    }
    CheckWatch(in.size);
    CHECK(ar.Position() <= in.size);
    const size_t arena = root.Arena().BytesReserved();
    if (arena > ARENA_ALLOWANCE + MAX_GROWTH_PER_INPUT_BYTE * in.size) {
        std::fprintf(stderr, "tree arena %zu bytes for %zu input bytes\n", arena, in.size);
        Finding("arena growth out of proportion to the input (a count taken at its word?)");
    }

    const CTreeFacts facts = CheckTree(root);
    const int64_t loadedFolders = ReadCounter(progress.m_loadedFolders);
    const int64_t loadedFiles = ReadCounter(progress.m_loadedFiles);
    if (complete) {
        CHECK(loadedFolders == facts.m_folders);
        CHECK(loadedFiles == facts.m_files);
        if (!facts.m_bNameAtLimit)
            CheckRoundTrip(root, header);
    } else {
        // Records of the folder being read when the data ended were counted, not attached.
        CHECK(loadedFolders >= facts.m_folders);
        CHECK(loadedFiles >= facts.m_files);
    }
}

void* LoadThread(void* arg)
{
    try {
        LoadOne(*static_cast<const CInput*>(arg));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "\nexception: %s\n", e.what());
        Finding("an exception other than CArchiveException left the reader");
    } catch (...) {
        Finding("an unknown exception left the reader");
    }
    return nullptr;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CInput input{data, size};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, LOAD_STACK_BYTES);
    pthread_t thread;
    if (pthread_create(&thread, &attr, LoadThread, &input) != 0)
        Finding("pthread_create failed (environment, not the reader)");
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    return 0;
}
