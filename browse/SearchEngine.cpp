#include "SearchEngine.h"

#include "BrowseTestOptions.h"
#include "FolderInfo.h"
#include "FolderTreeTestOptions.h"
#include "NameRegex.h"
#include "PackedNameSearch.h"
#include "Processors.h"
#include "SearchFilter.h"
#include "SearchResultList.h"
#include "WildcardMatch.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <numeric>
#include <system_error>
#include <thread>
#include <vector>

namespace {
bool Cancelled(const std::atomic<bool>& cancel) { return cancel.load(std::memory_order_relaxed); }

using Record = CSearchResultList::Record;

// The hits in the order one thread's walk finds them, until it ends: in blocks of memory of
// their own, each given back as soon as the hand-over (HandOver) has passed it, so that the
// hits are never held twice and a list that grows never copies itself. Hits that follow
// each other with the same key (a leaf folder's own hit and its files) form one group.
class CHitStore {
public:
    // counter: the list whose progress counter shows the hits as they are found (a walk on
    // one thread); null: they are counted for Found() instead, which another thread sums.
    // Such a store is one of several, each with a last block partly filled: its blocks are
    // smaller and kept out of huge pages, which would hold 2 MiB for each of them.
    explicit CHitStore(const CSearchResultList* counter)
        : m_pCounter(counter), m_nBefore(counter ? counter->size() : 0), m_nBlockShift(counter ? 17 : 14)
    {}
    ~CHitStore()
    {
        for (Record* block : m_blocks)
            if (block)
                ::munmap(block, BlockBytes());
    }
    CHitStore(const CHitStore&) = delete;
    CHitStore& operator=(const CHitStore&) = delete;

    void Add(CFolderInfo& folder, CFileInfo* item, uint32_t key)
    {
        if (m_nInBlock == BlockRecords() || m_blocks.empty())
            NewBlock();
        m_blocks.back()[m_nInBlock++] = {&folder, item};
        ++m_nCount;
        if (!m_groups.empty() && m_groups.back().key == key)
            ++m_groups.back().count;
        else
            m_groups.push_back({key, 1});
        if (m_pCounter)
            m_pCounter->ShowCount(int64_t(m_nBefore + m_nCount));
        else
            m_nFound.store(int64_t(m_nCount), std::memory_order_relaxed);
    }

    size_t Count() const { return m_nCount; }
    // The hits so far, for a store counted apart. Any thread.
    int64_t Found() const { return m_nFound.load(std::memory_order_relaxed); }

    // Orders the hits by key (stable: within a key, in the order they were found); the keys
    // are below keyCount. Then HandOver moves them out, a range of keys at a time.
    void Sort(uint32_t keyCount)
    {
        m_order.resize(m_groups.size());
        if (m_groups.size() * 16 < keyCount) {
            // Few groups for the keys (a selective search): sorted as they are, without
            // a count for every key.
            std::iota(m_order.begin(), m_order.end(), 0);
            std::stable_sort(m_order.begin(), m_order.end(),
                             [this](uint32_t a, uint32_t b) { return m_groups[a].key < m_groups[b].key; });
        } else {
            // A counting sort of the groups by key: stable and linear.
            std::vector<uint32_t> starts(size_t(keyCount) + 1, 0);
            for (const Group& group : m_groups)
                ++starts[size_t(group.key) + 1];
            for (size_t k = 1; k < starts.size(); ++k)
                starts[k] += starts[k - 1];
            for (size_t g = 0; g < m_groups.size(); ++g)
                m_order[starts[m_groups[g].key]++] = uint32_t(g);
        }
        m_sortedKeys.resize(m_order.size());
        for (size_t k = 0; k < m_order.size(); ++k)
            m_sortedKeys[k] = m_groups[m_order[k]].key;
        // The key has done its work: each group now keeps where its first hit lies.
        size_t at = 0;
        for (Group& group : m_groups) {
            group.key = uint32_t(at);  // the hits are counted in 32 bits, as the keys
            at += group.count;
        }
        m_taken.assign(m_blocks.size(), 0);
    }

    // After Sort: appends the hits keyed [first, end) to results, in order. A block goes
    // back to the system as soon as every hit in it has been handed over, so that the hits
    // are never held twice; hits never handed over (a failed walk's) go with the store.
    void HandOver(CSearchResultList& results, uint32_t first, uint32_t end)
    {
        const auto from = std::lower_bound(m_sortedKeys.begin(), m_sortedKeys.end(), first);
        const auto to = std::lower_bound(from, m_sortedKeys.end(), end);
        for (auto k = size_t(from - m_sortedKeys.begin()), last = size_t(to - m_sortedKeys.begin()); k < last; ++k) {
            const Group& group = m_groups[m_order[k]];
            for (size_t i = group.key, stop = i + group.count; i < stop; ++i) {
                const size_t b = i >> m_nBlockShift;
                results.AddTailUncounted(m_blocks[b][i & (BlockRecords() - 1)]);
                if (++m_taken[b] == (b + 1 < m_blocks.size() ? BlockRecords() : m_nInBlock)) {
                    ::munmap(m_blocks[b], BlockBytes());
                    m_blocks[b] = nullptr;
                }
            }
        }
    }

private:
    static_assert(sizeof(Record) == 16, "a block of 2^shift records is 2^(shift + 4) bytes");
    size_t BlockRecords() const { return size_t(1) << m_nBlockShift; }
    size_t BlockBytes() const { return BlockRecords() * sizeof(Record); }
    struct Group {
        uint32_t key;  // the folder's pre-order number (after Sort: where its hits start)
        uint32_t count;
    };

    void NewBlock()
    {
        // Straight from the system, so that a block given back really goes back.
        void* block = ::mmap(nullptr, BlockBytes(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            throw std::bad_alloc();
        if (!m_pCounter)
            ::madvise(block, BlockBytes(), MADV_NOHUGEPAGE);  // only memory: no failure to tell
        m_blocks.push_back(static_cast<Record*>(block));
        m_nInBlock = 0;
    }

    const CSearchResultList* m_pCounter;  // only its progress counter
    const size_t m_nBefore;               // the records it held before
    const unsigned m_nBlockShift;         // a block holds 2^m_nBlockShift records (2 MiB or 256 KiB)
    std::atomic<int64_t> m_nFound{0};     // without m_pCounter: the hits so far
    std::vector<Record*> m_blocks;
    size_t m_nInBlock = 0;  // records in the last block
    size_t m_nCount = 0;
    std::vector<Group> m_groups;
    std::vector<uint32_t> m_order;       // after Sort: the groups by key
    std::vector<uint32_t> m_sortedKeys;  // after Sort: the key of each of those
    std::vector<uint32_t> m_taken;       // hits handed over, per block
};

// A loaded tree lies in memory in the order this walk visits it, but the walk cannot
// know where the next folder is before the current one's record is in: waiting for each
// record in turn is most of a search's time. So the memory just past where the walk
// stands is asked for ahead of time.
class CReadAhead {
public:
    void At(const void* where)
    {
        const char* p = static_cast<const char*>(where);
        if (p < m_pLast || p > m_pAhead)  // jumped (another chunk of the arena, a list that grew)
            m_pAhead = p;
        m_pLast = p;
        for (; m_pAhead < p + DISTANCE; m_pAhead += 64)
            __builtin_prefetch(m_pAhead);
    }

private:
    static constexpr ptrdiff_t DISTANCE = 4096;
    const char* m_pLast = nullptr;
    const char* m_pAhead = nullptr;
};

// The hits among a folder's packed names (indexes into its list) that the filter passes.
void AddPackedHits(CFolderInfo& folder, uint32_t key, const CSearchFilter* filter, const std::vector<uint32_t>& indexes,
                   CHitStore& hits)
{
    if (filter) {
        // The hits' records are asked for all at once, not each when its test needs it.
        for (const uint32_t i : indexes)
            if (i < folder.m_files.size())
                __builtin_prefetch(&folder.m_files[i].m_findData);
    }
    for (const uint32_t i : indexes) {
        // One block per record, so always in the list; but never read past it.
        if (i < folder.m_files.size() && (!filter || filter->AcceptsFile(folder.m_files[i].m_findData)))
            hits.Add(folder, &folder.m_files[i], key);
    }
}

// Tests a folder's files; false when the cancel flag ended the loop. Names that lie packed
// (as a loaded catalog's do) are tested without reading the records; with a filter, only
// the records of the names that matched are read, except when every name matches anyway.
// A name that cannot be tested (CNameMatchError) ends it with the hits before that name.
bool TestFiles(CFolderInfo& folder, uint32_t key, const CNamePattern& pattern, const CSearchFilter* filter,
               const std::atomic<bool>& cancel, std::vector<uint32_t>& indexes, CReadAhead& ahead, CHitStore& hits)
{
    if (folder.m_files.empty())
        return true;  // nothing left untested here, so a cancel cuts nothing
    if (Cancelled(cancel))
        return false;
    // With a filter and a pattern of stars only, every name matches: the records are read
    // straight away, without the packed names.
    const bool recordsOnly =
        filter && !pattern.Pattern().empty() && pattern.Pattern().find_first_not_of(u'*') == std::u16string::npos;
    if (const std::u16string_view packed = folder.PackedFileNames(); !packed.empty() && !recordsOnly) {
        ahead.At(packed.data());
        indexes.clear();
        bool finished = true;
        try {
            finished = FindPackedMatches(packed, pattern, cancel, indexes);
        } catch (const CNameMatchError&) {
            AddPackedHits(folder, key, filter, indexes, hits);  // the ones before it
            throw;
        }
        AddPackedHits(folder, key, filter, indexes, hits);
        return finished;
    }
    for (CFileInfo& file : folder.m_files) {
        if (Cancelled(cancel))
            return false;
        if (pattern.Matches(file.m_findData.cFileName()) && (!filter || filter->AcceptsFile(file.m_findData)))
            hits.Add(folder, &file, key);
    }
    return true;
}

// What the walk tests, the same for every part of it and every thread.
struct CWalkRules {
    bool m_bFolders;
    bool m_bFiles;
    const CSearchFilter* m_pFilter;  // null: none
    const std::atomic<bool>* m_pCancel;
};

// A piece of the walk that is one stretch of the reference order: a folder's own name and
// files (m_bOwn), then everything below its subfolders [m_nFirst, m_nEnd). The whole walk is
// the start folder's own part with all of its subfolders.
struct CWalkPart {
    CFolderInfo* m_pFolder;
    bool m_bOwn;
    size_t m_nFirst;
    size_t m_nEnd;
};

// How the walk of a part ended, and which of the hits of its thread's store are its own.
struct CPartEnd {
    enum class How : uint8_t { notNeeded, cut, complete, failed };
    How m_how = How::notNeeded;
    size_t m_nWorker = 0;      // whose store holds the hits
    uint32_t m_nFirstKey = 0;  // the hits keyed [m_nFirstKey, m_nEndKey), in that store
    uint32_t m_nEndKey = 0;
    std::u16string m_strFailedName;  // failed: the name that could not be tested
};

// Walks parts on one thread: depth first, the names in the order a loaded tree lies in
// memory (a folder's own entry, its subfolders, then its files, as the catalog holds them),
// so that a walk over millions of entries streams through memory instead of jumping back
// for each folder's files. Every hit is keyed with its folder's pre-order number, counted on
// from part to part; the store's stable sort of the keys gives the reference order (a
// folder's own hit, its files in list order, then its subfolders). No recursion: any depth
// is safe.
class CPartWalker {
public:
    CPartWalker(const CNamePattern& pattern, const CWalkRules& rules, CHitStore& hits)
        : m_pattern(pattern), m_rules(rules), m_hits(hits)
    {}

    CPartEnd Walk(const CWalkPart& part)
    {
        CPartEnd end;
        end.m_how = CPartEnd::How::complete;
        end.m_nFirstKey = m_nNextKey;
        m_stack.clear();
        try {
            if (part.m_bOwn) {
                Enter(*part.m_pFolder);
                m_stack.back().nextChild = part.m_nFirst;
                m_stack.back().endChild = part.m_nEnd;
            } else {
                m_stack.push_back({part.m_pFolder, part.m_nFirst, part.m_nEnd, NO_KEY});
            }
            if (!Run())
                end.m_how = CPartEnd::How::cut;
            end.m_nEndKey = m_nNextKey;
        } catch (const CNameMatchError& e) {
            end.m_how = CPartEnd::How::failed;
            end.m_strFailedName = e.Name();
            // The hits before the name: none of the folder's own when its own name failed.
            end.m_nEndKey = m_bTestingName ? m_nTestedKey : m_nTestedKey + 1;
            TestWhatCameBefore(end);
        }
        m_stack.clear();
        return end;
    }

    // The keys given so far: every hit's is below.
    uint32_t KeyCount() const { return m_nNextKey; }

private:
    static constexpr uint32_t NO_KEY = UINT32_MAX;
    struct Frame {
        CFolderInfo* folder;
        size_t nextChild;
        size_t endChild;
        uint32_t key;  // NO_KEY: the folder's own name and files are another part's
    };

    // Its own name, then its subfolders. Written out here, not called: this runs for every
    // folder of the tree.
    void Enter(CFolderInfo& folder)
    {
        const uint32_t key = m_nNextKey++;
        if (m_rules.m_bFolders) {
            m_nTestedKey = key;
            m_bTestingName = true;
            const CSearchFilter* filter = m_rules.m_pFilter;
            if (m_pattern.Matches(folder.m_findData.cFileName()) &&
                (!filter ||
                 filter->AcceptsFolder(folder.m_findData.dwFileAttributes, folder.m_findData.ftLastWriteTime.Value())))
                m_hits.Add(folder, &folder, key);
        }
        m_stack.push_back({&folder, 0, folder.m_subFolders.size(), key});
        m_ahead.At(&folder);
    }

    // The files of a folder the walk is done below.
    bool Files(const Frame& frame)
    {
        if (frame.key == NO_KEY || !m_rules.m_bFiles)
            return true;
        m_nTestedKey = frame.key;
        m_bTestingName = false;
        return TestFiles(*frame.folder, frame.key, m_pattern, m_rules.m_pFilter, *m_rules.m_pCancel, m_fileHits,
                         m_ahead, m_hits);
    }

    // Until the stack is empty (true) or the cancel flag is seen set (false). The flag is
    // polled before each folder's files (in TestFiles) and before each subfolder.
    bool Run()
    {
        for (;;) {
            CFolderInfo* next = nullptr;
            while (!m_stack.empty()) {
                Frame& top = m_stack.back();
                if (top.nextChild < top.endChild) {
                    if (Cancelled(*m_rules.m_pCancel))
                        return false;
                    next = top.folder->m_subFolders[top.nextChild++];
                    break;
                }
                const Frame done = top;
                m_stack.pop_back();
                if (!Files(done))
                    return false;
            }
            if (!next)
                return true;
            Enter(*next);
        }
    }

    // After a name that could not be tested: the names before it in the reference order
    // that the walk had not come to are the files of the folders it stood in (their files
    // come after their subfolders in memory). They are tested now, outermost first, as
    // they come in that order; the first that cannot be tested ends the part there.
    void TestWhatCameBefore(CPartEnd& end)
    {
        for (const Frame& frame : m_stack) {
            try {
                if (!Files(frame))
                    return;  // cancelled: the failure stands, and what was found
            } catch (const CNameMatchError& e) {
                end.m_strFailedName = e.Name();
                end.m_nEndKey = frame.key + 1;
                return;
            }
        }
    }

    const CNamePattern& m_pattern;
    const CWalkRules& m_rules;
    CHitStore& m_hits;
    uint32_t m_nNextKey = 0;
    std::vector<Frame> m_stack;
    std::vector<uint32_t> m_fileHits;  // one folder's, reused
    CReadAhead m_ahead;
    uint32_t m_nTestedKey = 0;    // the folder whose names are being tested
    bool m_bTestingName = false;  // its own name (else its files)
};

// The entries below folder and itself, as its counts say (a loaded tree's: files and folders
// anywhere below). Only a guide to share the work: counts that are wrong, as a damaged
// catalog may hold, make the parts uneven, never the hits different.
int64_t Entries(const CFolderInfo& folder)
{
    constexpr int64_t MOST = int64_t(1) << 40;
    const int64_t files = std::clamp<int64_t>(folder.m_fileCount, int64_t(folder.m_files.size()), MOST);
    const int64_t folders = std::clamp<int64_t>(folder.m_folderCount, int64_t(folder.m_subFolders.size()), MOST);
    return 1 + files + folders;
}

// The walk from start cut into parts of about target entries, in the reference order: a
// folder with more below it than that is one part for its own name and files, then runs
// of its subfolders of about target entries each, a larger subfolder split in the same way.
// Beyond mostParts, nothing more is split. No recursion.
std::vector<CWalkPart> SplitWalk(CFolderInfo& start, int64_t target, size_t mostParts)
{
    struct Frame {
        CFolderInfo* folder;
        size_t next;         // the subfolder looked at next
        size_t runStart;     // the first subfolder not in a part yet
        int64_t runEntries;  // the entries of those
    };
    std::vector<CWalkPart> parts{{&start, true, 0, 0}};
    std::vector<Frame> stack{{&start, 0, 0, 0}};
    constexpr size_t PREFETCH = 8;  // the children's records, asked for ahead
    while (!stack.empty()) {
        Frame& top = stack.back();
        const CFolderInfo& folder = *top.folder;
        const size_t n = folder.m_subFolders.size();
        if (top.next == n) {
            if (top.runStart < n)
                parts.push_back({top.folder, false, top.runStart, n});
            stack.pop_back();
            continue;
        }
        const size_t c = top.next++;
        if (c + PREFETCH < n)
            __builtin_prefetch(folder.m_subFolders[c + PREFETCH].get());
        CFolderInfo& child = *folder.m_subFolders[c];
        const int64_t entries = Entries(child);
        if (entries > target && !child.m_subFolders.empty() && parts.size() < mostParts) {
            if (top.runStart < c)
                parts.push_back({top.folder, false, top.runStart, c});
            top.runStart = c + 1;
            top.runEntries = 0;
            parts.push_back({&child, true, 0, 0});
            stack.push_back({&child, 0, 0, 0});  // top is no longer valid
            continue;
        }
        top.runEntries += entries;
        if (top.runEntries >= target) {
            parts.push_back({top.folder, false, top.runStart, c + 1});
            top.runStart = c + 1;
            top.runEntries = 0;
        }
    }
    return parts;
}

// The parts walked on several threads, the calling one among them: each thread takes the
// next part not taken yet, with a pattern and a store of its own; at the end the parts'
// hits are handed over in the parts' order, which is the reference order. A part after
// one that failed is not needed, and a part not begun when the cancel flag is seen set is
// cut. Only the calling thread shows the count of hits (the sum of the stores'), so the
// list's progress counter keeps its one writer.
class CParallelWalk {
public:
    CParallelWalk(const CWalkRules& rules, std::vector<CWalkPart> parts, CSearchResultList& results)
        : m_rules(rules), m_parts(std::move(parts)), m_ends(m_parts.size()), m_results(results),
          m_nBefore(results.size())
    {}

    void Run(const CNamePattern& pattern, unsigned threads)
    {
        m_workers.reserve(threads);
        m_workers.push_back(std::make_unique<CWorker>(pattern, m_rules));
        std::vector<std::thread> started;
        struct CJoin {
            std::vector<std::thread>& threads;
            ~CJoin()
            {
                for (std::thread& thread : threads)
                    thread.join();
            }
        } join{started};
        for (unsigned w = 1; w < threads; ++w) {
            m_workers.push_back(std::make_unique<CWorker>(pattern.ForAnotherThread(), m_rules));
            CWorker* worker = m_workers.back().get();
            try {
                started.push_back(StartThread([this, worker, w] { Work(*worker, w); }));
            } catch (const std::system_error&) {
                m_workers.pop_back();  // fewer threads, the same walk
                break;
            }
        }
        Work(*m_workers.front(), 0);
        for (std::thread& thread : started)
            thread.join();
        started.clear();
        for (const std::unique_ptr<CWorker>& worker : m_workers)
            if (worker->m_error)
                std::rethrow_exception(worker->m_error);
        HandOver();
    }

private:
    struct CWorker {
        CWorker(CNamePattern pattern, const CWalkRules& rules)
            : m_pattern(std::move(pattern)), m_walker(m_pattern, rules, m_hits)
        {}
        CNamePattern m_pattern;  // its own scratch space
        CHitStore m_hits{nullptr};
        CPartWalker m_walker;
        std::exception_ptr m_error;
    };

    void Work(CWorker& worker, size_t index)
    {
        try {
            for (;;) {
                const size_t i = m_nNextPart.fetch_add(1, std::memory_order_relaxed);
                if (i >= m_parts.size())
                    break;
                if (m_bAbort.load(std::memory_order_relaxed) || i > m_nFirstFailed.load(std::memory_order_relaxed))
                    continue;  // not needed
                CPartEnd& end = m_ends[i];
                if (i > 0 && Cancelled(*m_rules.m_pCancel)) {
                    end.m_how = CPartEnd::How::cut;
                    continue;
                }
                end = worker.m_walker.Walk(m_parts[i]);
                end.m_nWorker = index;
                if (end.m_how == CPartEnd::How::failed)
                    Failed(i);
                if (index == 0)
                    ShowFound();
            }
        } catch (...) {
            worker.m_error = std::current_exception();
            m_bAbort.store(true, std::memory_order_relaxed);
        }
    }

    // Parts after a failed one need not be walked (only a guide: a part walked all the same
    // is left out when the hits are handed over).
    void Failed(size_t part)
    {
        size_t first = m_nFirstFailed.load(std::memory_order_relaxed);
        while (part < first && !m_nFirstFailed.compare_exchange_weak(first, part, std::memory_order_relaxed)) {
        }
    }

    void ShowFound() const
    {
        int64_t found = 0;
        for (const std::unique_ptr<CWorker>& worker : m_workers)
            found += worker->m_hits.Found();
        m_results.ShowCount(int64_t(m_nBefore) + found);
    }

    void HandOver()
    {
        size_t total = 0;
        for (const std::unique_ptr<CWorker>& worker : m_workers) {
            worker->m_hits.Sort(worker->m_walker.KeyCount());
            total += worker->m_hits.Count();
        }
        m_results.Reserve(total);
        bool cut = false;
        std::u16string failure;
        for (const CPartEnd& end : m_ends) {
            if (end.m_how == CPartEnd::How::notNeeded)
                continue;
            cut = cut || end.m_how == CPartEnd::How::cut;
            m_workers[end.m_nWorker]->m_hits.HandOver(m_results, end.m_nFirstKey, end.m_nEndKey);
            if (end.m_how == CPartEnd::How::failed) {
                failure = MatchErrorMessage(end.m_strFailedName);
                break;
            }
        }
        m_results.ShowCount(int64_t(m_results.size()));
        if (cut)
            m_results.MarkCut();
        if (!failure.empty())
            m_results.MarkFailed(std::move(failure));
    }

    const CWalkRules& m_rules;
    const std::vector<CWalkPart> m_parts;
    std::vector<CPartEnd> m_ends;  // each written by the thread that took its part
    CSearchResultList& m_results;
    const size_t m_nBefore;
    std::vector<std::unique_ptr<CWorker>> m_workers;  // the calling thread's first
    std::atomic<size_t> m_nNextPart{0};
    std::atomic<size_t> m_nFirstFailed{SIZE_MAX};
    std::atomic<bool> m_bAbort{false};  // a thread met an error of its own: the others stop
};

// Below this many entries the walk takes about a millisecond on one thread: no threads.
constexpr int64_t SPLIT_FROM = int64_t(1) << 17;
// Parts per thread: enough that threads that meet slower parts still end together.
constexpr int64_t PARTS_PER_THREAD = 16;
constexpr int64_t LEAST_PART_ENTRIES = 4096;

// The parts for threads, and how many threads, when the walk is worth splitting: none
// otherwise (and the processors are not even counted).
std::vector<CWalkPart> PartsFor(CFolderInfo& start, unsigned& threads)
{
    const int64_t partEntries = g_browseTestOptions.m_nSearchPartEntries;
    const int64_t entries = Entries(start);
    if (partEntries <= 0 && entries < SPLIT_FROM)
        return {};
    threads = g_browseTestOptions.m_nSearchThreads > 0 ? g_browseTestOptions.m_nSearchThreads : UsableProcessors();
    if (threads < 2)
        return {};
    const int64_t target =
        partEntries > 0 ? partEntries : std::max(entries / (int64_t(threads) * PARTS_PER_THREAD), LEAST_PART_ENTRIES);
    std::vector<CWalkPart> parts = SplitWalk(start, target, size_t(threads) * PARTS_PER_THREAD * 4);
    if (parts.size() < 2)
        return {};
    threads = unsigned(std::min<size_t>(threads, parts.size()));
    return parts;
}
}  // namespace

void SearchFolder(CFolderInfo& start, const CNamePattern& pattern, bool testFolders, bool testFiles,
                  const std::atomic<bool>& cancel, CSearchResultList& results, const CSearchFilter* filter)
{
    if (filter && filter->IsEmpty())
        filter = nullptr;  // the plain name search, exactly
    if (filter && filter->FilesOnly())
        testFolders = false;
    const CWalkRules rules{testFolders, testFiles, filter, &cancel};
    unsigned threads = 1;
    if (std::vector<CWalkPart> parts = PartsFor(start, threads); !parts.empty()) {
        CParallelWalk(rules, std::move(parts), results).Run(pattern, threads);
        return;
    }
    CHitStore hits(&results);
    CPartWalker walker(pattern, rules, hits);
    const CPartEnd end = walker.Walk({&start, true, 0, start.m_subFolders.size()});
    // Into the reference order, after whatever the list held before (nothing, when called
    // from RunSearch).
    hits.Sort(walker.KeyCount());
    results.Reserve(hits.Count());
    hits.HandOver(results, end.m_nFirstKey, end.m_nEndKey);
    results.ShowCount(int64_t(results.size()));
    if (end.m_how == CPartEnd::How::cut)
        results.MarkCut();
    if (end.m_how == CPartEnd::How::failed)
        results.MarkFailed(MatchErrorMessage(end.m_strFailedName));
}
