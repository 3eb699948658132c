#include "SearchEngine.h"

#include "FolderInfo.h"
#include "NameRegex.h"
#include "PackedNameSearch.h"
#include "SearchFilter.h"
#include "SearchResultList.h"
#include "WildcardMatch.h"

#include <sys/mman.h>

#include <new>
#include <vector>

namespace {
bool Cancelled(const std::atomic<bool>& cancel) { return cancel.load(std::memory_order_relaxed); }

using Record = CSearchResultList::Record;

// The hits in the order the walk finds them, until it ends: in blocks of memory of their
// own, each given back as soon as the hand-over (TakeInto) has passed it, so that the hits
// are never held twice and a list that grows never copies itself. Hits that follow each
// other with the same key (a leaf folder's own hit and its files) form one group.
class CHitStore {
public:
    explicit CHitStore(CSearchResultList& counter) : m_counter(counter), m_nBefore(counter.size()) {}
    ~CHitStore()
    {
        for (Record* block : m_blocks)
            if (block)
                ::munmap(block, BLOCK_BYTES);
    }
    CHitStore(const CHitStore&) = delete;
    CHitStore& operator=(const CHitStore&) = delete;

    void Add(CFolderInfo& folder, CFileInfo* item, uint32_t key)
    {
        if (m_nInBlock == BLOCK_RECORDS || m_blocks.empty())
            NewBlock();
        m_blocks.back()[m_nInBlock++] = {&folder, item};
        ++m_nCount;
        if (!m_groups.empty() && m_groups.back().key == key)
            ++m_groups.back().count;
        else
            m_groups.push_back({key, 1});
        m_counter.ShowCount(int64_t(m_nBefore + m_nCount));
    }

    size_t Count() const { return m_nCount; }

    // Appends the hits to results ordered by key (stable: within a key, in the order they
    // were found); keys are below keyCount. The store is empty afterwards.
    void TakeInto(CSearchResultList& results, uint32_t keyCount)
    {
        // A counting sort of the groups by key: stable and linear.
        std::vector<uint32_t> order(m_groups.size());
        {
            std::vector<uint32_t> starts(size_t(keyCount) + 1, 0);
            for (const Group& group : m_groups)
                ++starts[size_t(group.key) + 1];
            for (size_t k = 1; k < starts.size(); ++k)
                starts[k] += starts[k - 1];
            for (size_t g = 0; g < m_groups.size(); ++g)
                order[starts[m_groups[g].key]++] = uint32_t(g);
        }
        // The key has done its work: each group now keeps where its first hit lies.
        size_t at = 0;
        for (Group& group : m_groups) {
            group.key = uint32_t(at);  // the hits are counted in 32 bits, as the keys
            at += group.count;
        }
        std::vector<uint32_t> taken(m_blocks.size(), 0);
        results.Reserve(m_nCount);
        for (const uint32_t g : order) {
            for (size_t i = m_groups[g].key, end = i + m_groups[g].count; i < end; ++i) {
                const size_t b = i / BLOCK_RECORDS;
                results.AddTailUncounted(m_blocks[b][i % BLOCK_RECORDS]);
                if (++taken[b] == (b + 1 < m_blocks.size() ? BLOCK_RECORDS : m_nInBlock)) {
                    ::munmap(m_blocks[b], BLOCK_BYTES);
                    m_blocks[b] = nullptr;
                }
            }
        }
        m_blocks.clear();
        m_groups.clear();
        m_nCount = m_nInBlock = 0;
    }

private:
    static constexpr size_t BLOCK_BYTES = size_t(2) << 20;
    static constexpr size_t BLOCK_RECORDS = BLOCK_BYTES / sizeof(Record);
    struct Group {
        uint32_t key;  // the folder's pre-order number (later: where its hits start)
        uint32_t count;
    };

    void NewBlock()
    {
        // Straight from the system, so that a block given back really goes back.
        void* block = ::mmap(nullptr, BLOCK_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            throw std::bad_alloc();
        m_blocks.push_back(static_cast<Record*>(block));
        m_nInBlock = 0;
    }

    CSearchResultList& m_counter;  // only its progress counter
    const size_t m_nBefore;        // the records it held before
    std::vector<Record*> m_blocks;
    size_t m_nInBlock = 0;  // records in the last block
    size_t m_nCount = 0;
    std::vector<Group> m_groups;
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

// Tests a folder's files; false when the cancel flag ended the loop. Names that lie packed
// (as a loaded catalog's do) are tested without reading the records; with a filter, only
// the records of the names that matched are read, except when every name matches anyway.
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
        const bool finished = FindPackedMatches(packed, pattern, cancel, indexes);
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
}  // namespace

void SearchFolder(CFolderInfo& start, const CNamePattern& pattern, bool testFolders, bool testFiles,
                  const std::atomic<bool>& cancel, CSearchResultList& results, const CSearchFilter* filter)
{
    if (filter && filter->IsEmpty())
        filter = nullptr;  // the plain name search, exactly
    if (filter && filter->FilesOnly())
        testFolders = false;
    // The reference walk is recursive and pre-order: a folder's name, its files, then
    // each subfolder's walk. Its hits come out in that order here too, but the names are
    // tested in the order a loaded tree lies in memory - a folder's own entry before its
    // subfolders, its files after them, as the catalog holds them - so that a walk
    // over millions of entries streams through memory instead of jumping back for each
    // folder's files. Every hit is keyed with its folder's pre-order number; a stable sort
    // of the keys at the end gives the reference order (a folder's own hit, its files
    // in list order, then its subfolders). The cancel flag is polled before each folder's
    // files, at least every thousand files, and before each subfolder; once it is seen
    // set the walk ends, and the hits found so far stay, in order. No recursion: any depth
    // is safe.
    CHitStore hits(results);
    struct Frame {
        CFolderInfo* folder;
        size_t nextChild;
        uint32_t key;
    };
    uint32_t nextKey = 0;
    std::vector<Frame> stack;
    std::vector<uint32_t> fileHits;  // one folder's, reused
    CReadAhead ahead;
    CFolderInfo* folder = &start;  // the folder entered next
    bool cut = false;              // ended on the cancel flag
    std::u16string failure;        // ended on a name that could not be tested
    try {
        for (;;) {
            // Entering: its own name, then its subfolders. Written out here, not called: this
            // runs for every folder of the tree.
            const uint32_t key = nextKey++;
            if (testFolders && pattern.Matches(folder->m_findData.cFileName()) &&
                (!filter || filter->AcceptsFolder(folder->m_findData.dwFileAttributes,
                                                  folder->m_findData.ftLastWriteTime.Value())))
                hits.Add(*folder, folder, key);
            stack.push_back({folder, 0, key});
            ahead.At(folder);
            folder = nullptr;
            while (!stack.empty()) {
                Frame& top = stack.back();
                if (top.nextChild < top.folder->m_subFolders.size()) {
                    if (!Cancelled(cancel))
                        folder = top.folder->m_subFolders[top.nextChild++];
                    else
                        cut = true;
                    break;
                }
                const Frame done = top;
                stack.pop_back();
                if (testFiles && !TestFiles(*done.folder, done.key, pattern, filter, cancel, fileHits, ahead, hits)) {
                    cut = true;
                    break;
                }
            }
            if (!folder)
                break;
        }
    } catch (const CNameMatchError& e) {
        failure = MatchErrorMessage(e.Name());
    }
    // Into the reference order, after whatever the list held before (nothing, when called
    // from RunSearch).
    hits.TakeInto(results, nextKey);
    if (cut)
        results.MarkCut();
    if (!failure.empty())
        results.MarkFailed(std::move(failure));
}
