/*
 * Walks one catalog as a stream of folder and file events beside a tree held in memory and notes
 * where the two differ. DiffTreeWithCatalog sets up the walker and StreamCatalog drives it:
 * entering a folder opens a frame paired with a tree folder, files are matched within that frame,
 * and leaving reports the tree children that no event claimed. The events must nest properly,
 * since they share one path, one depth and one stack of frames. Entries are noted in the order
 * they are found, so the list is sorted once the read is over.
 */
#include "CatalogDiff.h"

#include "ArchiveException.h"
#include "CatalogStream.h"
#include "ChildMatch.h"
#include "DiffMoves.h"
#include "FolderInfo.h"
#include "HashLookup.h"
#include "PathOrder.h"
#include "ProgressCounters.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace {
// How often the walk looks at the stop flag and updates the counters, in records.
constexpr uint32_t CHECK_EVERY = 4096;

// The caller gives the size, because a folder's record carries the byte total of its subtree
// rather than a size from its own fields.
CDiffRecord RecordOf(const WIN32_FIND_DATAW& fd, uint64_t size)
{
    return {size, fd.ftLastWriteTime, fd.ftCreationTime, fd.dwFileAttributes};
}

CDiffRecord RecordOf(const CStreamEntry& entry, uint64_t size)
{
    return {size, entry.lastWriteTime, entry.creationTime, entry.attributes};
}

// Reads the stream side's events and matches them against the tree.
class CDiffWalker final : public CCatalogEvents {
public:
    CDiffWalker(const CFolderInfo* tree, TreeSide side, const CDiffOptions& options, const std::atomic<bool>* stop,
                CProgressCounters* progress, std::vector<CDiffEntry>& out)
        : m_pTree(tree), m_bTreeIsOld(side == TreeSide::oldSide), m_options(options), m_pStop(stop),
          m_pProgress(progress), m_out(out)
    {}

    // Files whose size and time agree are compared by these hashes too.
    void CompareContents(const CDiffContents& contents)
    {
        // Returning here leaves m_pOrdinals null, which is what switches the hash comparison off
        // in File.
        if (!m_pTree || !contents.m_pTree || !contents.m_pCatalog)
            return;
        m_treeHashes = CHashLookup(*contents.m_pTree);
        m_catalogHashes = CHashLookup(*contents.m_pCatalog);
        m_pOrdinals = std::make_unique<CTreeFileOrdinals>(*m_pTree);
    }
    bool ComparesContents() const { return m_pOrdinals != nullptr; }

    // Pairs the stream's folder with a tree folder and opens a frame for it. If the parent has no
    // match, match stays null here too, so everything below a folder the tree lacks is reported as
    // being on the stream side only.
    void EnterFolder(const CStreamEntry& entry, int64_t, int64_t) override
    {
        Tick();
        const CFolderInfo* match = nullptr;
        const size_t outer = m_path.size();
        if (m_nDepth == 0) {
            // An empty catalog holds no top folder: the other's matches a blank one.
            match = m_pTree ? m_pTree : &m_blankRoot;
            m_path.assign(1, u'\\');
        } else {
            Frame& parent = m_frames[m_nDepth - 1];
            if (parent.match) {
                const CFolderInfo& in = *parent.match;
                // Taking the child also marks it, and LeaveFolder later reports the unmarked ones.
                // With two children of the same name, each can be paired once.
                const int64_t i = parent.folders.Take(
                    entry.name, [&in](uint32_t k) { return in.m_subFolders[k]->m_findData.cFileName(); });
                if (i >= 0)
                    match = in.m_subFolders[size_t(i)].get();
            }
            m_path += entry.name;
            m_path += u'\\';
        }
        // Depth grows by one at a time, so one new frame is enough. Growing the vector may move
        // the frames, so the reference to the current one is taken only afterwards.
        if (m_frames.size() <= m_nDepth)
            m_frames.emplace_back();
        Frame& frame = m_frames[m_nDepth++];
        frame.match = match;
        // Entering "Docs" from "\" stores 1 and makes the path "\Docs\"; LeaveFolder cuts it back
        // to length 1.
        frame.outerPath = outer;
        frame.bytes = 0;
        // The size is still unknown here; LeaveFolder fills it in from the bytes summed by then.
        frame.own = RecordOf(entry, 0);
        // Frames are reused, so both matchers must forget the previous folder's marks. Without a
        // match they are set to zero children.
        frame.folders.Reset(match ? uint32_t(match->m_subFolders.size()) : 0);
        frame.files.Reset(match ? uint32_t(match->m_files.size()) : 0);
        // The depth is already raised, so the top folder, at depth 1, is not counted.
        if (m_pProgress && m_nDepth > 1)
            BumpCounter(m_pProgress->m_loadedFolders);
    }

    // Needs an open folder, as it works on the innermost frame. A file gives at most one entry:
    // stream only, changed, or content.
    void File(const CStreamEntry& entry) override
    {
        Tick();
        // Counted before any matching, so files the tree lacks also use up a number. Otherwise the
        // later ordinals would point at other files' hashes.
        const uint64_t ordinal = m_nFiles++;
        Frame& frame = m_frames[m_nDepth - 1];
        frame.bytes += entry.size;
        if (m_pProgress)
            BumpCounter(m_pProgress->m_loadedFiles);
        int64_t i = -1;
        if (frame.match) {
            const CFolderInfo& in = *frame.match;
            i = frame.files.Take(entry.name, [&in](uint32_t k) { return in.m_files[k].m_findData.cFileName(); });
        }
        if (i < 0) {
            StreamOnly(Path(entry.name), false, RecordOf(entry, entry.size));
            return;
        }
        const WIN32_FIND_DATAW& fd = frame.match->m_files[size_t(i)].m_findData;
        // Hashes are looked at only when this test finds no difference, so a file with a new size
        // or time is listed as changed and never as content too.
        if (fd.FileSize() != entry.size || !(fd.ftLastWriteTime == entry.lastWriteTime) || AttributesDiffer(fd, entry))
            Both(Path(entry.name), false, RecordOf(fd, fd.FileSize()), RecordOf(entry, entry.size));
        else if (m_pOrdinals &&
                 HashesDiffer(m_treeHashes, m_pOrdinals->First(*frame.match) + uint64_t(i), m_catalogHashes, ordinal))
            Both(Path(entry.name), false, RecordOf(fd, fd.FileSize()), RecordOf(entry, entry.size), DiffKind::content);
    }

    // The stream's file records so far.
    uint64_t Files() const { return m_nFiles; }

    // Closes the innermost folder. Only now is it known which tree children had no partner and how
    // many bytes the stream folder holds.
    void LeaveFolder() override
    {
        Frame& frame = m_frames[m_nDepth - 1];
        CDiffRecord own = frame.own;
        own.size = frame.bytes;
        if (const CFolderInfo* match = frame.match) {
            for (uint32_t k = 0; k < frame.files.Count(); ++k)
                if (!frame.files.Taken(k)) {
                    const WIN32_FIND_DATAW& fd = match->m_files[k].m_findData;
                    TreeOnly(Path(fd.cFileName()), false, RecordOf(fd, fd.FileSize()));
                }
            for (uint32_t k = 0; k < frame.folders.Count(); ++k)
                if (!frame.folders.Taken(k))
                    TreeOnlySubtree(*match->m_subFolders[k]);
            // Both sides count whole subtrees: inner folders have already added their bytes to
            // this frame.
            const bool totals = m_options.m_bTotals && uint64_t(match->m_totalSize) != frame.bytes;
            // The blank root stands in for an absent tree, so its attributes and times belong to
            // no catalog and are not compared.
            const bool attributes = match != &m_blankRoot && AttributesDiffer(match->m_findData, own);
            if (totals || attributes)
                Both(m_path, true, RecordOf(match->m_findData, uint64_t(match->m_totalSize)), own);
        } else {
            StreamOnly(m_path, true, own);
        }
        // This must follow the reports above, which build their paths from m_path.
        m_path.resize(frame.outerPath);
        const uint64_t bytes = frame.bytes;
        // Passes the sum outwards: if "\A\" holds files of 10 and 5 bytes, the top folder's total
        // grows by 15. The top folder itself has no frame to add to.
        if (--m_nDepth > 0)
            m_frames[m_nDepth - 1].bytes += bytes;
    }

    // A catalog without a tree on the stream side (a zero-length file): all of the tree
    // is on one side.
    void TreeOnlyBelowRoot(const CFolderInfo& root)
    {
        m_path.assign(1, u'\\');
        for (const CFileInfo& file : root.m_files)
            TreeOnly(Path(file.m_findData.cFileName()), false, RecordOf(file.m_findData, file.GetSize()));
        for (const CFolderLink& child : root.m_subFolders)
            TreeOnlySubtree(*child);
        // The top folders match even here, so the top folder is listed as changed against an empty
        // record, not as added or removed.
        if (m_options.m_bTotals && root.m_totalSize != 0)
            Both(m_path, true, RecordOf(root.m_findData, uint64_t(root.m_totalSize)), CDiffRecord{});
    }

private:
    struct Frame {
        const CFolderInfo* match = nullptr;  // the tree's folder of this path, if any
        size_t outerPath = 0;                // m_path's length outside this folder
        uint64_t bytes = 0;                  // the stream folder's file bytes so far
        CDiffRecord own;                     // the stream folder's own fields
        CChildMatch folders, files;
    };

    std::u16string Path(std::u16string_view name) const
    {
        std::u16string path = m_path;
        path += name;
        return path;
    }

    // Fields is CStreamEntry for a file and CDiffRecord for a folder; both have the two members
    // asked for.
    template <typename Fields> bool AttributesDiffer(const WIN32_FIND_DATAW& fd, const Fields& other) const
    {
        if (!m_options.m_bAttributes)
            return false;
        if constexpr (requires {
                          other.attributes;
                          other.creationTime;
                      }) {
            return fd.dwFileAttributes != other.attributes || !(fd.ftCreationTime == other.creationTime);
        }
        return false;
    }

    // A null before or after leaves that side of the entry at its defaults.
    void Add(DiffKind kind, std::u16string path, bool folder, const CDiffRecord* before, const CDiffRecord* after)
    {
        CDiffEntry entry;
        entry.kind = kind;
        entry.folder = folder;
        entry.path = std::move(path);
        if (before)
            entry.before = *before;
        if (after)
            entry.after = *after;
        m_out.push_back(std::move(entry));
    }
    void TreeOnly(std::u16string path, bool folder, const CDiffRecord& record)
    {
        if (m_bTreeIsOld)
            Add(DiffKind::removed, std::move(path), folder, &record, nullptr);
        else
            Add(DiffKind::added, std::move(path), folder, nullptr, &record);
    }
    void StreamOnly(std::u16string path, bool folder, const CDiffRecord& record)
    {
        if (m_bTreeIsOld)
            Add(DiffKind::added, std::move(path), folder, nullptr, &record);
        else
            Add(DiffKind::removed, std::move(path), folder, &record, nullptr);
    }
    void Both(std::u16string path, bool folder, const CDiffRecord& tree, const CDiffRecord& stream,
              DiffKind kind = DiffKind::changed)
    {
        // The before fields must be the old catalog's: with the tree as the new side, stream goes
        // first and tree second.
        Add(kind, std::move(path), folder, m_bTreeIsOld ? &tree : &stream, m_bTreeIsOld ? &stream : &tree);
    }

    // A tree folder that the other side lacks, with everything below it; no recursion.
    void TreeOnlySubtree(const CFolderInfo& top)
    {
        std::vector<std::pair<const CFolderInfo*, std::u16string>> stack;
        // m_path must still be the path of the folder that holds top, ending with "\".
        stack.emplace_back(&top, m_path + std::u16string(top.m_findData.cFileName()) + u'\\');
        while (!stack.empty()) {
            // The pair is moved out before the pop, so folder and path stay valid while children
            // are pushed.
            auto [folder, path] = std::move(stack.back());
            stack.pop_back();
            TreeOnly(path, true, RecordOf(folder->m_findData, uint64_t(folder->m_totalSize)));
            for (const CFileInfo& file : folder->m_files)
                TreeOnly(path + std::u16string(file.m_findData.cFileName()), false,
                         RecordOf(file.m_findData, file.GetSize()));
            for (const CFolderLink& child : folder->m_subFolders)
                stack.emplace_back(child.get(), path + std::u16string(child->m_findData.cFileName()) + u'\\');
        }
    }

    void Tick()
    {
        // True at records 1, 4097, 8193 and so on, so a stop set before the start is seen at the
        // first record. The exception leaves through StreamCatalog, which called the event.
        if (++m_nTicks % CHECK_EVERY == 1 && m_pStop && m_pStop->load(std::memory_order_relaxed))
            throw CCancelledException();
    }

    const CFolderInfo* m_pTree;
    const bool m_bTreeIsOld;
    // A reference to the caller's options, which must outlive the walker, as must the list behind
    // m_out.
    const CDiffOptions& m_options;
    const std::atomic<bool>* m_pStop;
    CProgressCounters* m_pProgress;
    std::vector<CDiffEntry>& m_out;
    std::vector<Frame> m_frames;  // one per open folder of the stream, kept for reuse
    size_t m_nDepth = 0;
    std::u16string m_path;          // the open stream folder's path, ending with "\"
    const CFolderInfo m_blankRoot;  // the top folder of an empty catalog
    uint64_t m_nTicks = 0;
    uint64_t m_nFiles = 0;  // the stream's file records so far: the next one's ordinal
    CHashLookup m_treeHashes, m_catalogHashes;
    std::unique_ptr<CTreeFileOrdinals> m_pOrdinals;  // set when contents are compared
};
}  // namespace

void DropContentEntries(std::vector<CDiffEntry>& entries)
{
    std::erase_if(entries, [](const CDiffEntry& e) { return e.kind == DiffKind::content; });
}

// The sort is stable, so entries with equal paths keep the order in which they were found. Pairing
// runs on the sorted list.
void FinishDiffList(std::vector<CDiffEntry>& entries, bool moves)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CDiffEntry& a, const CDiffEntry& b) { return PathBefore(a.path, b.path); });
    if (moves)
        PairMoves(entries);
}

CDiffResult DiffTreeWithCatalog(const CFolderInfo* tree, TreeSide side, const std::string& path,
                                const CDiffOptions& options, const std::atomic<bool>* stop, CProgressCounters* progress,
                                const CDiffContents* contents)
{
    CDiffResult result;
    CDiffWalker walker(tree, side, options, stop, progress, result.m_entries);
    if (contents)
        walker.CompareContents(*contents);
    // The walker fills result.m_entries through its reference while this call runs.
    const CStreamOutcome read = StreamCatalog(path, walker);
    result.m_status = read.m_status;
    result.m_strMessage = read.m_strMessage;
    // After a failed or cancelled read the list is only partial, so it is emptied rather than
    // returned as if it were a comparison.
    if (read.m_status != LoadStatus::loaded) {
        result.m_strFailedPath = path;
        result.m_entries.clear();
        return result;
    }
    // With no tree either, both sides are empty and the list stays empty.
    if (read.m_bEmpty && tree)
        walker.TreeOnlyBelowRoot(*tree);
    // Hashes of another tree than the one read would pair files at random.
    if (walker.ComparesContents() && walker.Files() != contents->m_pCatalog->m_states.size())
        DropContentEntries(result.m_entries);
    FinishDiffList(result.m_entries, options.m_bMoves);
    return result;
}
