#include "SearchEngine.h"

#include "FolderInfo.h"
#include "PackedNameSearch.h"
#include "SearchFilter.h"
#include "SearchResultList.h"
#include "WildcardMatch.h"

#include <vector>

std::u16string MakeSearchPattern(std::u16string_view text)
{
    std::u16string pattern(text);
    if (pattern.empty() || pattern.front() != u'*')
        pattern.insert(pattern.begin(), u'*');
    if (pattern.back() != u'*')
        pattern.push_back(u'*');
    return pattern;
}

namespace {
bool Cancelled(const std::atomic<bool>& cancel) { return cancel.load(std::memory_order_relaxed); }

// Appends one hit: where it is in the tree, no text (the path is made when it is shown).
class CHitWriter {
public:
    CHitWriter(CSearchResultList& results, std::vector<uint32_t>& keys) : m_results(results), m_keys(keys) {}

    void Folder(CFolderInfo& folder, uint32_t key)
    {
        m_results.AddTail(CSearchResult(&folder, &folder));
        m_keys.push_back(key);
    }
    void File(CFolderInfo& folder, CFileInfo& file, uint32_t key)
    {
        m_results.AddTail(CSearchResult(&folder, &file));
        m_keys.push_back(key);
    }

private:
    CSearchResultList& m_results;
    std::vector<uint32_t>& m_keys;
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
               const std::atomic<bool>& cancel, std::vector<uint32_t>& indexes, CReadAhead& ahead, CHitWriter& hits)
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
        for (const uint32_t i : indexes) {
            // One block per record, so always in the list; but never read past it.
            if (i < folder.m_files.size() && (!filter || filter->AcceptsFile(folder.m_files[i].m_findData)))
                hits.File(folder, folder.m_files[i], key);
        }
        return finished;
    }
    for (CFileInfo& file : folder.m_files) {
        if (Cancelled(cancel))
            return false;
        if (pattern.Matches(file.m_findData.cFileName()) && (!filter || filter->AcceptsFile(file.m_findData)))
            hits.File(folder, file, key);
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
    // subfolders, its files after them, as the structure file holds them - so that a walk
    // over millions of entries streams through memory instead of jumping back for each
    // folder's files. Every hit is keyed with its folder's pre-order number; a stable sort
    // of the keys at the end gives the reference order (a folder's own hit, its files
    // in list order, then its subfolders). The cancel flag is polled before each folder's
    // files, at least every thousand files, and before each subfolder; once it is seen
    // set the walk ends, and the hits found so far stay, in order. No recursion: any depth
    // is safe.
    const size_t first = results.size();
    std::vector<uint32_t> keys;
    CHitWriter hits(results, keys);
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
    for (;;) {
        // Entering: its own name, then its subfolders. Written out here, not called: this
        // runs for every folder of the tree.
        const uint32_t key = nextKey++;
        if (testFolders && pattern.Matches(folder->m_findData.cFileName()) &&
            (!filter ||
             filter->AcceptsFolder(folder->m_findData.dwFileAttributes, folder->m_findData.ftLastWriteTime.Value())))
            hits.Folder(*folder, key);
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
    if (cut)
        results.MarkCut();
    // Into the reference order (the list held nothing before this walk's hits when
    // called from RunSearch; earlier records keep their places).
    if (keys.size() < 2)
        return;
    // The keys are folder numbers below nextKey: a counting sort is stable and linear.
    std::vector<uint32_t> starts(size_t(nextKey) + 1, 0);
    for (const uint32_t key : keys)
        ++starts[size_t(key) + 1];
    for (size_t k = 1; k < starts.size(); ++k)
        starts[k] += starts[k - 1];
    std::vector<uint32_t> order(results.size());
    for (uint32_t i = 0; i < first; ++i)
        order[i] = i;
    for (size_t j = 0; j < keys.size(); ++j)
        order[first + starts[keys[j]]++] = uint32_t(first + j);
    results.Reorder(order);
}
