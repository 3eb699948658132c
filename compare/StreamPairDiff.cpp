#include "StreamPairDiff.h"

#include "ArchiveException.h"
#include "CatalogStream.h"
#include "ChildMatch.h"
#include "HashLookup.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

namespace {
// A batch goes over when it holds this many folders or files; a side runs at most this many
// batches ahead of the comparing thread.
constexpr size_t BATCH_FOLDERS = 2048;
constexpr size_t BATCH_FILES = 32768;
constexpr size_t QUEUE_BATCHES = 4;
constexpr uint32_t CHECK_EVERY = 4096;

enum Side { OLD_SIDE = 0, NEW_SIDE = 1 };

struct CChunkFile {
    uint32_t nameOffset;  // in the text it belongs with
    uint16_t nameLength;
    uint64_t ordinal;  // its place among its catalog's file records: where its hash state is
    CDiffRecord record;
};

// One folder as a side hands it over: its path, its own fields (size: the bytes of every
// file below it) and its files, all in its batch's arrays.
struct CChunk {
    uint32_t pathOffset;
    uint32_t pathLength;
    CDiffRecord own;
    uint32_t firstFile;
    uint32_t fileCount;
};

// Folders in one go: their paths and names in one text, their files in one array, so a
// folder costs no allocation of its own.
struct CBatch {
    std::u16string text;
    std::vector<CChunkFile> files;
    std::vector<CChunk> folders;
};

// A folder to compare, wherever it is kept.
struct CFolderView {
    std::u16string_view path;
    CDiffRecord own;
    const CChunkFile* files;
    size_t fileCount;
    const char16_t* text;

    std::u16string_view Name(size_t i) const { return {text + files[i].nameOffset, files[i].nameLength}; }
};

CFolderView ViewOf(const CBatch& batch, const CChunk& chunk)
{
    return {std::u16string_view(batch.text).substr(chunk.pathOffset, chunk.pathLength), chunk.own,
            batch.files.data() + chunk.firstFile, chunk.fileCount, batch.text.data()};
}

// A folder that waits for its partner: a copy out of its batch.
struct COwnedFolder {
    std::u16string path;
    CDiffRecord own;
    std::u16string names;
    std::vector<CChunkFile> files;

    explicit COwnedFolder(const CFolderView& view) : path(view.path), own(view.own)
    {
        for (size_t i = 0; i < view.fileCount; ++i) {
            CChunkFile file = view.files[i];
            file.nameOffset = uint32_t(names.size());
            names += view.Name(i);
            files.push_back(file);
        }
    }
    CFolderView View() const { return {path, own, files.data(), files.size(), names.data()}; }
};

CDiffRecord RecordOf(const CStreamEntry& entry, uint64_t size)
{
    return {size, entry.lastWriteTime, entry.creationTime, entry.attributes};
}

// The batches of one side, from its reading thread to the comparing thread.
class CChunkQueue {
public:
    // Reading thread: false once the comparing thread has closed the queue.
    bool Push(CBatch batch)
    {
        std::unique_lock lock(m_mutex);
        m_notFull.wait(lock, [this] { return m_bClosed || m_batches.size() < QUEUE_BATCHES; });
        if (m_bClosed)
            return false;
        m_batches.push_back(std::move(batch));
        m_notEmpty.notify_one();
        return true;
    }
    // Reading thread: nothing more comes (its outcome is final before this).
    void End()
    {
        std::lock_guard lock(m_mutex);
        m_bEnded = true;
        m_notEmpty.notify_all();
    }
    // Comparing thread: the next batch; nothing once the side has ended and all is taken.
    std::optional<CBatch> Pop()
    {
        std::unique_lock lock(m_mutex);
        m_notEmpty.wait(lock, [this] { return m_bEnded || !m_batches.empty(); });
        if (m_batches.empty())
            return std::nullopt;
        CBatch batch = std::move(m_batches.front());
        m_batches.pop_front();
        m_notFull.notify_one();
        return batch;
    }
    // Comparing thread: a batch done with, for the reading thread to fill again: its
    // memory is reused instead of being fresh pages for every batch.
    void Recycle(CBatch batch)
    {
        std::lock_guard lock(m_mutex);
        if (m_spare.size() < QUEUE_BATCHES)
            m_spare.push_back(std::move(batch));
    }
    // Reading thread: an empty batch, with room from an earlier one when there is one.
    CBatch Spare()
    {
        std::lock_guard lock(m_mutex);
        if (m_spare.empty())
            return CBatch();
        CBatch batch = std::move(m_spare.back());
        m_spare.pop_back();
        batch.text.clear();
        batch.files.clear();
        batch.folders.clear();
        return batch;
    }
    // Comparing thread: the reading thread is to give up.
    void Close()
    {
        std::lock_guard lock(m_mutex);
        m_bClosed = true;
        m_notFull.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_notEmpty, m_notFull;
    std::deque<CBatch> m_batches;
    std::vector<CBatch> m_spare;
    bool m_bEnded = false;
    bool m_bClosed = false;
};

// The open folders of a one-pass read: the path down to the innermost ("\\" for the top,
// then each name and a "\\"), and each folder's own record with the bytes of its subtree so
// far. Both sides' readers keep their folders so.
class CFolderStack {
public:
    void Enter(const CStreamEntry& entry)
    {
        const size_t outer = m_path.size();
        if (m_frames.empty()) {
            m_path.assign(1, u'\\');
        } else {
            m_path += entry.name;
            m_path += u'\\';
        }
        m_frames.push_back({outer, 0, RecordOf(entry, 0)});
    }
    // A file of the innermost folder.
    void AddFile(uint64_t size) { m_frames.back().bytes += size; }
    const std::u16string& Path() const { return m_path; }
    // The innermost folder's own record, its size the bytes of its whole subtree.
    CDiffRecord Top() const
    {
        CDiffRecord own = m_frames.back().own;
        own.size = m_frames.back().bytes;
        return own;
    }
    // Leaves the innermost folder; its bytes count for the one around it.
    void Leave()
    {
        const Frame frame = m_frames.back();
        m_frames.pop_back();
        m_path.resize(frame.outerPath);
        if (!m_frames.empty())
            m_frames.back().bytes += frame.bytes;
    }

private:
    struct Frame {
        size_t outerPath;
        uint64_t bytes;
        CDiffRecord own;
    };
    std::vector<Frame> m_frames;
    std::u16string m_path;
};

// A side's reading: folders into batches, batches into the queue.
class CChunkWalker final : public CCatalogEvents {
public:
    CChunkWalker(CChunkQueue& queue, const std::atomic<bool>& stop) : m_queue(queue), m_stop(stop) { NewBatch(); }

    void EnterFolder(const CStreamEntry& entry, int64_t, int64_t) override
    {
        Tick();
        m_folders.Enter(entry);
        m_nFileStart = m_batch.files.size();
    }

    void File(const CStreamEntry& entry) override
    {
        Tick();
        // A folder's files come right before its leave, after all of its subfolders: the
        // files since the last enter or leave are the innermost folder's.
        m_folders.AddFile(entry.size);
        m_batch.files.push_back(
            {uint32_t(m_batch.text.size()), uint16_t(entry.name.size()), m_nFiles++, RecordOf(entry, entry.size)});
        m_batch.text += entry.name;
    }

    void LeaveFolder() override
    {
        const std::u16string& path = m_folders.Path();
        m_batch.folders.push_back({uint32_t(m_batch.text.size()), uint32_t(path.size()), m_folders.Top(),
                                   uint32_t(m_nFileStart), uint32_t(m_batch.files.size() - m_nFileStart)});
        m_batch.text += path;
        m_folders.Leave();
        if (m_batch.folders.size() >= BATCH_FOLDERS || m_batch.files.size() >= BATCH_FILES)
            Flush();
        m_nFileStart = m_batch.files.size();
    }

    // Hands the batch over; throws CCancelledException when the queue was closed.
    void Flush()
    {
        if (m_batch.folders.empty())
            return;
        if (!m_queue.Push(std::move(m_batch)))
            throw CCancelledException();
        NewBatch();
    }

private:
    void NewBatch()
    {
        m_batch = m_queue.Spare();
        m_batch.files.reserve(BATCH_FILES + 1024);
        m_batch.folders.reserve(BATCH_FOLDERS);
        m_batch.text.reserve(BATCH_FILES * 24);
    }

    void Tick()
    {
        if (++m_nTicks % CHECK_EVERY == 1 && m_stop.load(std::memory_order_relaxed))
            throw CCancelledException();
    }

    CChunkQueue& m_queue;
    const std::atomic<bool>& m_stop;
    CFolderStack m_folders;
    CBatch m_batch;
    size_t m_nFileStart = 0;  // where the innermost folder's files begin in the batch
    uint64_t m_nTicks = 0;
    uint64_t m_nFiles = 0;  // file records so far
};

void ReadSide(const std::string& path, CChunkQueue& queue, const std::atomic<bool>& stop, CStreamOutcome& outcome)
{
    CChunkWalker walker(queue, stop);
    outcome = StreamCatalog(path, walker);
    if (outcome.m_status == LoadStatus::loaded) {
        try {
            walker.Flush();
        } catch (const CCancelledException&) {
            outcome.m_status = LoadStatus::cancelled;
        }
    }
    queue.End();
}

// The comparing thread's side: folders of the same path in pairs, compared entry by entry.
class CFolderPairs {
public:
    CFolderPairs(const CDiffOptions& options, std::vector<CDiffEntry>& out) : m_options(options), m_out(out) {}

    // Files whose size and time agree are compared by these hashes too (old, new; not owned).
    void CompareContents(const CHashLookup* hashes) { m_pHashes = hashes; }

    // A folder whose partner is not beside it: the partner may wait already, or come later.
    void Add(Side side, const CFolderView& folder)
    {
        auto& other = m_waiting[1 - side];
        const auto it = other.find(std::u16string(folder.path));
        if (it == other.end()) {
            m_waiting[side].emplace(std::u16string(folder.path), COwnedFolder(folder));
            return;
        }
        if (side == OLD_SIDE)
            Compare(folder, it->second.View());
        else
            Compare(it->second.View(), folder);
        other.erase(it);
    }

    void Compare(const CFolderView& before, const CFolderView& after)
    {
        m_match.Reset(uint32_t(before.fileCount));
        for (size_t i = 0; i < after.fileCount; ++i) {
            const std::u16string_view name = after.Name(i);
            const CDiffRecord& now = after.files[i].record;
            const int64_t k = m_match.Take(name, [&before](uint32_t j) { return before.Name(j); });
            if (k < 0) {
                OneSide(NEW_SIDE, Join(after.path, name), false, now);
                continue;
            }
            const CDiffRecord& then = before.files[size_t(k)].record;
            if (then.size != now.size || !(then.writeTime == now.writeTime) || AttributesDiffer(then, now))
                Add(DiffKind::changed, Join(after.path, name), false, then, now);
            else if (m_pHashes && HashesDiffer(m_pHashes[OLD_SIDE], before.files[size_t(k)].ordinal,
                                               m_pHashes[NEW_SIDE], after.files[i].ordinal))
                Add(DiffKind::content, Join(after.path, name), false, then, now);
        }
        for (uint32_t j = 0; j < m_match.Count(); ++j)
            if (!m_match.Taken(j))
                OneSide(OLD_SIDE, Join(before.path, before.Name(j)), false, before.files[j].record);
        if ((m_options.m_bTotals && before.own.size != after.own.size) || AttributesDiffer(before.own, after.own))
            Add(DiffKind::changed, std::u16string(after.path), true, before.own, after.own);
    }

    // What never found a partner is on one side only. A catalog without a top folder (a
    // zero-length file) compares as a blank one: only the total can differ.
    void Finish()
    {
        for (Side side : {OLD_SIDE, NEW_SIDE}) {
            for (const auto& [path, owned] : m_waiting[side]) {
                const CFolderView folder = owned.View();
                if (path == u"\\") {
                    if (m_options.m_bTotals && folder.own.size != 0) {
                        const CDiffRecord blank;
                        Add(DiffKind::changed, path, true, side == OLD_SIDE ? folder.own : blank,
                            side == OLD_SIDE ? blank : folder.own);
                    }
                } else {
                    OneSide(side, path, true, folder.own);
                }
                for (size_t i = 0; i < folder.fileCount; ++i)
                    OneSide(side, Join(path, folder.Name(i)), false, folder.files[i].record);
            }
            m_waiting[side].clear();
        }
    }

private:
    static std::u16string Join(std::u16string_view folder, std::u16string_view name)
    {
        std::u16string path(folder);
        path += name;
        return path;
    }

    bool AttributesDiffer(const CDiffRecord& a, const CDiffRecord& b) const
    {
        return m_options.m_bAttributes && (a.attributes != b.attributes || !(a.creationTime == b.creationTime));
    }

    void OneSide(Side side, std::u16string path, bool folder, const CDiffRecord& record)
    {
        const CDiffRecord blank;
        if (side == OLD_SIDE)
            Add(DiffKind::removed, std::move(path), folder, record, blank);
        else
            Add(DiffKind::added, std::move(path), folder, blank, record);
    }

    void Add(DiffKind kind, std::u16string path, bool folder, const CDiffRecord& before, const CDiffRecord& after)
    {
        CDiffEntry entry;
        entry.kind = kind;
        entry.folder = folder;
        entry.path = std::move(path);
        entry.before = before;
        entry.after = after;
        m_out.push_back(std::move(entry));
    }

    const CDiffOptions& m_options;
    std::vector<CDiffEntry>& m_out;
    // Folders whose partner has not come yet, by path (a damaged catalog may hold a path twice).
    std::unordered_multimap<std::u16string, COwnedFolder> m_waiting[2];
    CChildMatch m_match;
    const CHashLookup* m_pHashes = nullptr;  // old and new side's, when contents are compared
};

// The old catalog, read on a thread of its own, as a sequence of folders for the
// comparing thread. The thread is stopped and joined whichever way the comparison ends.
class COldSide {
public:
    explicit COldSide(const std::string& path)
        : m_thread(ReadSide, path, std::ref(m_queue), std::cref(m_stop), std::ref(m_outcome))
    {}
    ~COldSide() { Join(); }
    COldSide(const COldSide&) = delete;
    COldSide& operator=(const COldSide&) = delete;

    // The next folder, waiting for it if need be; null once the catalog has ended (then
    // Outcome tells how).
    const CChunk* Front()
    {
        while (!m_bEnded && (!m_batch || m_nAt == m_batch->folders.size())) {
            if (m_batch)
                m_queue.Recycle(std::move(*m_batch));
            m_batch = m_queue.Pop();
            m_nAt = 0;
            m_bEnded = !m_batch;
        }
        return m_bEnded ? nullptr : &m_batch->folders[m_nAt];
    }
    CFolderView View(const CChunk& chunk) const { return ViewOf(*m_batch, chunk); }
    void Advance() { ++m_nAt; }

    // Valid once Front has returned null, or after Join.
    const CStreamOutcome& Outcome() const { return m_outcome; }

    void Join()
    {
        if (!m_thread.joinable())
            return;
        m_stop.store(true, std::memory_order_relaxed);
        m_queue.Close();
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    CChunkQueue m_queue;
    CStreamOutcome m_outcome;
    std::optional<CBatch> m_batch;
    size_t m_nAt = 0;
    bool m_bEnded = false;
    std::thread m_thread;  // last: starts once everything it uses exists
};

// The new catalog, read on the comparing thread: each folder, as it is left, is set
// against the old catalog's next one. Two saves of one disk pair up front to front; only
// folders out of step go through the table of those waiting.
class CNewSideWalker final : public CCatalogEvents {
public:
    CNewSideWalker(COldSide& old, CFolderPairs& pairs) : m_old(old), m_pairs(pairs) {}

    void EnterFolder(const CStreamEntry& entry, int64_t, int64_t) override
    {
        m_folders.Enter(entry);
        m_files.clear();  // a folder's files come after all of its subfolders
        m_names.clear();
    }

    void File(const CStreamEntry& entry) override
    {
        m_folders.AddFile(entry.size);
        m_files.push_back(
            {uint32_t(m_names.size()), uint16_t(entry.name.size()), m_nFiles++, RecordOf(entry, entry.size)});
        m_names += entry.name;
    }

    void LeaveFolder() override
    {
        Step(CFolderView{m_folders.Path(), m_folders.Top(), m_files.data(), m_files.size(), m_names.data()});
        m_files.clear();
        m_names.clear();
        m_folders.Leave();
    }

    // After the new catalog's end: the old one's folders still to come have no partner
    // but those waiting.
    void DrainOld()
    {
        while (const CChunk* chunk = m_old.Front()) {
            m_pairs.Add(OLD_SIDE, m_old.View(*chunk));
            m_old.Advance();
        }
    }

    // The old catalog failed: the new one's reading ends (as cancelled).
    bool OldFailed() const { return m_bOldFailed; }

private:
    void Step(const CFolderView& now)
    {
        const CChunk* chunk = m_old.Front();
        if (!chunk && m_old.Outcome().m_status != LoadStatus::loaded) {
            m_bOldFailed = true;
            throw CCancelledException();
        }
        if (chunk) {
            const CFolderView then = m_old.View(*chunk);
            if (SameUnits(then.path, now.path)) {
                m_pairs.Compare(then, now);
                m_old.Advance();
                return;
            }
            m_pairs.Add(OLD_SIDE, then);
            m_old.Advance();
        }
        m_pairs.Add(NEW_SIDE, now);
    }

    COldSide& m_old;
    CFolderPairs& m_pairs;
    CFolderStack m_folders;
    std::u16string m_names;  // the open folder's files' names
    std::vector<CChunkFile> m_files;
    bool m_bOldFailed = false;
    uint64_t m_nFiles = 0;  // file records so far
};

CDiffResult Failure(const CStreamOutcome& outcome, const std::string& path)
{
    CDiffResult result;
    result.m_status = outcome.m_status;
    result.m_strMessage = outcome.m_strMessage;
    result.m_strFailedPath = path;
    return result;
}

// The content hashes of a catalog that is a regular file, found from its end; none for a
// catalog without them, a damaged block, or a stream.
std::optional<CContentHashes> HashesOf(const std::string& path)
{
    CBlockContents block;
    int error = 0;
    if (!ReadCatalogExtras(path, ExtrasWanted::hashes, block, error) || block.m_verdict != BlockVerdict::intact)
        return std::nullopt;
    return std::move(block.m_extras.m_hashes);
}
}  // namespace

CDiffResult DiffCatalogs(const std::string& oldPath, const std::string& newPath, const CDiffOptions& options)
{
    CDiffResult result;
    CFolderPairs pairs(options, result.m_entries);
    // Only two hashed catalogs tell other content apart; with one, the comparison is as
    // without hashes.
    const std::optional<CContentHashes> oldHashes = HashesOf(oldPath);
    const std::optional<CContentHashes> newHashes = oldHashes ? HashesOf(newPath) : std::nullopt;
    std::array<CHashLookup, 2> lookups;
    if (oldHashes && newHashes) {
        lookups = {CHashLookup(*oldHashes), CHashLookup(*newHashes)};
        pairs.CompareContents(lookups.data());
    }
    COldSide old(oldPath);
    CNewSideWalker walker(old, pairs);
    const CStreamOutcome read = StreamCatalog(newPath, walker);
    if (walker.OldFailed())
        return Failure(old.Outcome(), oldPath);
    if (read.m_status != LoadStatus::loaded) {
        // A damage in both reports the old one's, whichever reader came to its damage first.
        while (old.Front())
            old.Advance();
        if (old.Outcome().m_status != LoadStatus::loaded)
            return Failure(old.Outcome(), oldPath);
        return Failure(read, newPath);
    }
    walker.DrainOld();
    if (old.Outcome().m_status != LoadStatus::loaded)
        return Failure(old.Outcome(), oldPath);
    old.Join();
    pairs.Finish();
    // Hashes of another tree than the one read (a file changed between the two reads) would
    // pair files at random.
    if (oldHashes && newHashes &&
        (uint64_t(old.Outcome().m_loadedFiles) != lookups[OLD_SIDE].Count() ||
         uint64_t(read.m_loadedFiles) != lookups[NEW_SIDE].Count()))
        DropContentEntries(result.m_entries);
    result.m_status = LoadStatus::loaded;
    FinishDiffList(result.m_entries, options.m_bMoves);
    return result;
}
