#include "LibrarySearch.h"

#include "CatalogLibrary.h"
#include "CatalogNames.h"
#include "CatalogRecords.h"
#include "FreshPart.h"
#include "IndexManifest.h"
#include "IndexPart.h"
#include "LibraryIndex.h"
#include "NameTrigrams.h"
#include "Processors.h"
#include "CaseFold.h"
#include "FolderTreeTestOptions.h"
#include "NameFold.h"
#include "NameMatcher.h"
#include "NameRegex.h"
#include "RomajiQuery.h"
#include "WildcardMatch.h"

#include <algorithm>
#include <condition_variable>
#include <optional>
#include <system_error>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

namespace {

// The units a unit of the text stands for in a name, ignoring case: every unit that folds as
// it does (which the one-catalog search's folding, FoldCase, makes equal), or nothing for a
// surrogate or a unit that does not fold to one unit. Listed once per unit (the table is read
// whole each time).
class CCaseVariants {
public:
    std::u16string operator()(char16_t u)
    {
        if (u >= 0xD800 && u <= 0xDFFF)
            return {};
        const auto known = m_known.find(u);
        if (known != m_known.end())
            return known->second;
        const std::u16string folded = m_folder.Fold(std::u16string_view(&u, 1));
        std::u16string units = folded.size() == 1 ? m_folder.UnitsFoldingTo(folded[0]) : std::u16string();
        if (units.find(u) == std::u16string::npos)
            units.clear();  // the list does not hold the unit itself: not to be trusted
        return m_known[u] = units;
    }

private:
    CNameFolder m_folder{true, false, false};
    std::map<char16_t, std::u16string> m_known;
};

bool Cancelled(const std::atomic<bool>& cancel) { return cancel.load(std::memory_order_relaxed); }

// A run of blocks is what a worker takes at a time (512 entries each); runs are taken at most
// this many per worker ahead of the one being handed on.
constexpr uint32_t BLOCKS_PER_RUN = 16;
constexpr size_t RUNS_AHEAD_PER_WORKER = 4;

class CBlockRuns;

// Whether an entry is a hit: its name by the pattern first (as the one-catalog search, which
// looks at the record only for a name that matched), then its record by the filter.
bool IsHit(const CNamePattern& pattern, const CSearchFilter& filter, std::u16string_view name, bool folder,
           uint64_t size, uint32_t attributes, uint64_t writeTime)
{
    if (!pattern.Matches(name))
        return false;
    if (filter.IsEmpty())
        return true;
    return folder ? filter.AcceptsFolder(attributes, writeTime) : filter.AcceptsFile(name, size, attributes, writeTime);
}

// The folders [first, end) of names that make the search's start, by the path bar's rules:
// each component names the first subfolder in list order that equals it without case, else
// (only in last place) a file of the folder reached, which stands for that folder. Nothing
// when the catalog does not hold it. A folder's subfolders follow it in pre-order, each with
// everything below it, so the start and all below it are one run of folder numbers.
std::optional<std::pair<uint32_t, uint32_t>> StartFolders(const CCatalogNames& names, std::u16string_view path)
{
    const std::vector<CIndexFolder>& folders = names.Folders();
    if (folders.empty())
        return std::nullopt;
    auto subtreeEnd = [&](uint32_t f) {
        uint32_t g = f + 1;
        while (g < folders.size() && folders[g].m_parent >= f && folders[g].m_parent < g)
            ++g;
        return g;
    };
    std::vector<std::u16string_view> components;
    for (size_t pos = 0; pos < path.size();) {
        if (path[pos] == u'\\') {
            ++pos;
            continue;
        }
        const size_t end = std::min(path.find(u'\\', pos), path.size());
        components.push_back(path.substr(pos, end - pos));
        pos = end;
    }
    uint32_t f = 0;
    for (size_t c = 0; c < components.size(); ++c) {
        const uint32_t end = subtreeEnd(f);
        uint32_t child = end;
        for (uint32_t g = f + 1; g < end; ++g) {
            const CIndexFolder& sub = folders[g];
            if (sub.m_parent == f && EqualsNoCase(names.NameAt(sub.m_name, sub.m_length), components[c])) {
                child = g;
                break;
            }
        }
        if (child != end) {
            f = child;
            continue;
        }
        if (c + 1 != components.size())
            return std::nullopt;
        const CIndexFolder& own = folders[f];
        bool file = false;
        for (uint32_t i = own.m_fileBegin; i < own.m_fileEnd && !file; ++i) {
            const CNameFile& named = names.Files()[i];
            file = EqualsNoCase(names.NameAt(named.m_name, named.m_length), components[c]);
        }
        if (!file)
            return std::nullopt;
    }
    return std::make_pair(f, subtreeEnd(f));
}

// One catalog's search; knows how many hits it has handed on, so that a part found damaged
// half-way can be replaced by the file without handing any hit on twice.
class CCatalogSearch {
public:
    // patterns: one per thread that reads a part's blocks at once (a pattern that folds or
    // runs an expression keeps scratch space); the first is this thread's.
    CCatalogSearch(const CLibraryCatalog& catalog, const std::vector<CNamePattern>& patterns,
                   const CLibrarySearchRequest& request, const LibraryHitSink& sink, const std::atomic<bool>& cancel,
                   CProgressCounters& progress)
        : m_catalog(catalog), m_patterns(patterns), m_pattern(patterns.front()), m_request(request), m_sink(sink),
          m_cancel(cancel), m_progress(progress)
    {}

    enum class End { done, stopped, damaged };

    // From the part, its entries read from records (the catalog it was built from): the
    // candidate blocks (all of them without keys), in order.
    // blocks: the candidate blocks, in order; null: every block of the part.
    End FromPart(const CIndexPart& part, CCatalogRecords& records, const std::vector<uint32_t>* blocks,
                 unsigned threads)
    {
        m_pPart = &part;
        m_pRecords = &records;
        m_pBlocks = blocks;
        m_reader.pRecords = &records;
        threads = std::min<unsigned>(threads, unsigned(m_patterns.size()));
        const uint32_t count = BlocksToRead();
        if (threads > 1 && count >= 2 * BLOCKS_PER_RUN)
            return BlocksInParallel(threads);
        return BlocksInOrder();
    }

    // From the catalog file, in one pass. False when the sink or a cancel stopped it.
    bool FromFile(CLibrarySearchOutcome& outcome)
    {
        CCatalogNames names;
        const CStreamOutcome read = names.Read(m_catalog.m_strPath, m_cancel, nullptr);
        if (read.m_status == LoadStatus::cancelled)
            return false;
        if (read.m_status != LoadStatus::loaded) {
            outcome.m_problems.push_back({m_catalog.m_id, read.m_strMessage});
            return true;
        }
        const std::vector<CIndexFolder>& folders = names.Folders();
        std::pair<uint32_t, uint32_t> range{0, uint32_t(folders.size())};
        if (m_request.m_from) {
            const auto start = StartFolders(names, *m_request.m_from);
            if (!start)
                return true;  // not in this catalog: no hit here
            range = *start;
            ++outcome.m_catalogsWithFrom;
        }
        return FromNames(names, range.first, range.second);
    }

private:
    // The folders [first, end) of names and their files, in the search's order.
    bool FromNames(const CCatalogNames& names, uint32_t first, uint32_t end)
    {
        const std::vector<CNameFile>& files = names.Files();
        const std::vector<CIndexFolder>& folders = names.Folders();
        const CSearchFilter& filter = m_request.m_filter;
        size_t tested = 0;
        for (uint32_t f = first; f < end; ++f) {
            const CIndexFolder& folder = folders[f];
            tested += 1 + folder.m_fileEnd - folder.m_fileBegin;
            if (tested >= 4096) {
                tested = 0;
                if (Cancelled(m_cancel))
                    return false;
            }
            std::u16string path;  // the folder's, made at its first hit
            if (Tested(true) && IsHit(m_pattern, filter, names.NameAt(folder.m_name, folder.m_length), true, 0,
                                      folder.m_attributes, folder.m_writeTime)) {
                path = names.FolderPath(f);
                if (!Hand({m_catalog.m_id, path, true, 0, folder.m_writeTime}))
                    return false;
            }
            if (!Tested(false))
                continue;
            for (uint32_t i = folder.m_fileBegin; i < folder.m_fileEnd; ++i) {
                const CNameFile& file = files[i];
                const std::u16string_view name = names.NameAt(file.m_name, file.m_length);
                if (!IsHit(m_pattern, filter, name, false, file.m_size, file.m_attributes, file.m_writeTime))
                    continue;
                if (path.empty())
                    path = names.FolderPath(f);
                if (!Hand({m_catalog.m_id, path + std::u16string(name), false, file.m_size, file.m_writeTime}))
                    return false;
            }
        }
        BumpCounter(m_progress.m_loadedFiles, int64_t(names.Size()));
        return true;
    }

    bool Tested(bool folder) const { return folder ? m_request.m_bTestFolders : m_request.m_bTestFiles; }

    // The blocks read from the part: the candidates' list, or every block.
    uint32_t BlocksToRead() const { return m_pBlocks ? uint32_t(m_pBlocks->size()) : m_pPart->BlockCount(); }
    uint32_t BlockAt(uint32_t i) const { return m_pBlocks ? (*m_pBlocks)[i] : i; }

    // What a block's names are tested with: the records read from, the block's entries and the
    // path of the folder last asked for (hits come in runs of one folder's files). One per
    // thread that reads blocks.
    struct CBlockReader {
        CBlockReader(CCatalogRecords* records, const CNamePattern& pattern) : pRecords(records), pattern(pattern) {}
        CCatalogRecords* pRecords;
        const CNamePattern& pattern;
        CPartBlock block;
        bool bLastFolder = false;
        uint32_t lastFolder = 0;
        std::u16string strLastFolderPath;
    };

    // Reads block b and hands each hit to take (false: stop); returns how many names it
    // tested, or nothing when the part is damaged there.
    template <typename Take> std::optional<End> TestBlock(uint32_t b, CBlockReader& reader, Take take) const
    {
        if (!m_pPart->ReadBlock(b, *reader.pRecords, reader.block))
            return End::damaged;
        const CPartBlock& block = reader.block;
        for (size_t i = 0; i < block.m_entries.size(); ++i) {
            const CPartEntry& e = block.m_entries[i];
            if (!Tested(e.m_bFolder) || !IsHit(reader.pattern, m_request.m_filter, block.Name(i), e.m_bFolder, e.m_size,
                                               e.m_attributes, e.m_writeTime))
                continue;
            CLibraryHit hit{m_catalog.m_id, {}, e.m_bFolder, e.m_size, e.m_writeTime};
            if (!FolderPath(e.m_folder, reader, hit.m_strPath))
                return End::damaged;
            if (!e.m_bFolder)
                hit.m_strPath += block.Name(i);
            if (!take(std::move(hit)))
                return End::stopped;
        }
        return std::nullopt;
    }

    // Every block to read on this thread, in order.
    End BlocksInOrder()
    {
        const uint32_t count = BlocksToRead();
        for (uint32_t i = 0; i < count; ++i) {
            if (Cancelled(m_cancel))
                return End::stopped;
            const End end = SearchBlock(BlockAt(i));
            if (end != End::done)
                return end;
        }
        return End::done;
    }

    End SearchBlock(uint32_t b)
    {
        const std::optional<End> end = TestBlock(b, m_reader, [this](CLibraryHit&& hit) { return Hand(hit); });
        BumpCounter(m_progress.m_loadedFiles, int64_t(m_reader.block.m_entries.size()));
        return end ? *end : End::done;
    }

    bool FolderPath(uint32_t f, CBlockReader& reader, std::u16string& path) const
    {
        if (!reader.bLastFolder || f != reader.lastFolder) {
            if (!m_pPart->FolderPath(f, *reader.pRecords, reader.strLastFolderPath))
                return false;
            reader.bLastFolder = true;
            reader.lastFolder = f;
        }
        path = reader.strLastFolderPath;
        return true;
    }

    // The blocks to read, by several threads (many of them: the cores share them). Each
    // worker takes the next run of blocks, reads it with a descriptor of its own onto the
    // catalog the part was checked against, and keeps the run's hits; this thread hands the runs' hits on in block
    // order, so the hits and their order are the one-thread search's. A worker takes a run
    // at most a window ahead of the one being handed on, so a pattern that takes nearly every
    // name holds few hits at a time.
    End BlocksInParallel(unsigned threads);
    void ReadRuns(CBlockRuns& runs, const CNamePattern& pattern) const;  // a worker's loop
    End HandRuns(CBlockRuns& runs);                                      // the calling thread's, in run order

    bool Hand(const CLibraryHit& hit)
    {
        if (m_handed++ < m_skip)
            return true;  // handed on before the part was found damaged
        BumpCounter(m_progress.m_found);
        ++m_hits;
        return m_sink(m_catalog, hit);
    }

public:
    // Before FromFile after a damaged part: the hits already handed on are passed over.
    void SkipHandedOn()
    {
        m_skip = m_handed;
        m_handed = 0;
        m_reader.bLastFolder = false;
    }
    int64_t Hits() const { return m_hits; }

private:
    const CLibraryCatalog& m_catalog;
    const std::vector<CNamePattern>& m_patterns;
    const CNamePattern& m_pattern;
    const CLibrarySearchRequest& m_request;
    const LibraryHitSink& m_sink;
    const std::atomic<bool>& m_cancel;
    CProgressCounters& m_progress;
    const CIndexPart* m_pPart = nullptr;
    const std::vector<uint32_t>* m_pBlocks = nullptr;  // null: every block
    CCatalogRecords* m_pRecords = nullptr;
    CBlockReader m_reader{nullptr, m_pattern};
    uint64_t m_handed = 0;
    uint64_t m_skip = 0;
    int64_t m_hits = 0;
};

// The runs of blocks a part's parallel read is cut into, with what the workers found in each
// until the calling thread hands it on. Workers take runs in order, at most window runs
// ahead of the one being handed on.
class CBlockRuns {
public:
    struct CRun {
        std::vector<CLibraryHit> hits;
        int64_t names = 0;
        std::optional<CCatalogSearch::End> end;  // damaged or stopped; nothing: all of it read
        bool done = false;
    };

    CBlockRuns(size_t runs, size_t window) : m_runs(runs), m_nWindow(window) {}

    // The next run for a worker; false when there is none or the hand-over ended.
    bool Take(size_t& r)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_bStop || m_nNext >= m_runs.size() || m_nNext < m_nHanding + m_nWindow; });
        if (m_bStop || m_nNext >= m_runs.size())
            return false;
        r = m_nNext++;
        return true;
    }
    void Put(size_t r, CRun&& run)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_runs[r] = std::move(run);
            m_runs[r].done = true;
        }
        m_changed.notify_all();
    }
    // A worker that failed (no memory, no descriptor): the hand-over rethrows it.
    void Fail(std::exception_ptr failure)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_failure)
                m_failure = std::move(failure);
            m_bStop = true;
        }
        m_changed.notify_all();
    }
    // Run r once a worker has put it; from then on workers may take runs further ahead.
    CRun Wait(size_t r)
    {
        CRun run;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_runs[r].done || m_failure; });
            if (m_failure)
                std::rethrow_exception(m_failure);
            run = std::move(m_runs[r]);
            m_nHanding = r + 1;
        }
        m_changed.notify_all();
        return run;
    }
    void Stop()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_bStop = true;
        }
        m_changed.notify_all();
    }
    size_t Count() const { return m_runs.size(); }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<CRun> m_runs;
    const size_t m_nWindow;
    size_t m_nNext = 0;     // the next run a worker takes
    size_t m_nHanding = 0;  // the run being handed on
    bool m_bStop = false;
    std::exception_ptr m_failure;
};

void CCatalogSearch::ReadRuns(CBlockRuns& runs, const CNamePattern& pattern) const
{
    CCatalogRecords records;
    CBlockReader reader(&records, pattern);
    const bool shared = records.Share(*m_pRecords);
    const uint32_t blockCount = BlocksToRead();
    size_t r = 0;
    while (runs.Take(r)) {
        try {
            if (!shared)
                throw std::system_error(errno, std::generic_category(), "no descriptor for a search thread");
            CBlockRuns::CRun run;
            const uint32_t end = std::min<uint32_t>(blockCount, uint32_t(r + 1) * BLOCKS_PER_RUN);
            for (uint32_t i = uint32_t(r) * BLOCKS_PER_RUN; i < end && !run.end; ++i) {
                if (Cancelled(m_cancel)) {
                    run.end = End::stopped;
                    break;
                }
                run.end = TestBlock(BlockAt(i), reader, [&run](CLibraryHit&& hit) {
                    run.hits.push_back(std::move(hit));
                    return true;
                });
                run.names += int64_t(reader.block.m_entries.size());
            }
            runs.Put(r, std::move(run));
        } catch (...) {
            runs.Fail(std::current_exception());
            return;
        }
    }
}

CCatalogSearch::End CCatalogSearch::HandRuns(CBlockRuns& runs)
{
    for (size_t r = 0; r < runs.Count(); ++r) {
        const CBlockRuns::CRun run = runs.Wait(r);
        BumpCounter(m_progress.m_loadedFiles, run.names);
        for (const CLibraryHit& hit : run.hits)
            if (!Hand(hit))
                return End::stopped;
        if (run.end)
            return *run.end;
        if (Cancelled(m_cancel))
            return End::stopped;
    }
    return End::done;
}

CCatalogSearch::End CCatalogSearch::BlocksInParallel(unsigned threads)
{
    CBlockRuns runs((BlocksToRead() + BLOCKS_PER_RUN - 1) / BLOCKS_PER_RUN, threads * RUNS_AHEAD_PER_WORKER);
    std::vector<std::thread> workers;
    // However the hand-over ends, the workers stop and are joined before runs goes.
    struct CJoin {
        CBlockRuns& runs;
        std::vector<std::thread>& workers;
        ~CJoin()
        {
            runs.Stop();
            for (std::thread& worker : workers)
                worker.join();
        }
    } join{runs, workers};
    for (unsigned i = 0; i < threads; ++i) {
        try {
            const CNamePattern& pattern = m_patterns[i];
            workers.push_back(StartThread([this, &runs, &pattern] { ReadRuns(runs, pattern); }));
        } catch (const std::system_error&) {
            break;  // fewer workers: the ones started share the runs
        }
    }
    if (!workers.empty())
        return HandRuns(runs);
    return BlocksInOrder();
}
}  // namespace

namespace {
// The pattern of the request once per thread that may test names (a pattern that folds or
// runs an expression keeps scratch space, so no two threads share one), or the error.
bool PreparePatterns(const CLibrarySearchRequest& request, CRomajiDictionary* romaji, unsigned threads,
                     std::vector<CNamePattern>& patterns, CLibrarySearchOutcome& outcome)
{
    for (unsigned i = 0; i < threads; ++i) {
        if (i > 0 && !patterns.front().Test()) {
            patterns.push_back(patterns.front());  // the wildcard rule keeps nothing
            continue;
        }
        CPreparedPattern prepared = PrepareSearchPattern(request.m_strText, request.m_options, romaji);
        if (!prepared.m_pattern) {
            outcome.m_strError = std::move(prepared.m_strError);
            return false;
        }
        if (i == 0)
            outcome.m_strNotice = std::move(prepared.m_strNotice);
        patterns.push_back(std::move(*prepared.m_pattern));
    }
    return true;
}

// Whether the filter sets a size or a date, which a block's summary can rule out.
bool AsksSpans(const CSearchFilter& filter)
{
    return filter.MinSize() != 0 || filter.MaxSize() != UINT64_MAX || filter.Newer() != 0 ||
           filter.Older() != UINT64_MAX;
}

// Whether a block of that summary may hold a hit of the request: a file of a size and a time
// the filter takes, or a folder (the summary's times span folders too) of a time it takes.
bool BlockMayHold(const CBlockSummary& s, const CLibrarySearchRequest& request)
{
    const CSearchFilter& filter = request.m_filter;
    const bool timeFits = s.m_maxWriteTime >= filter.Newer() && s.m_minWriteTime < filter.Older();
    if (!timeFits)
        return false;
    const bool fileFits = request.m_bTestFiles && s.m_minFileSize <= s.m_maxFileSize &&
                          s.m_maxFileSize >= filter.MinSize() && s.m_minFileSize <= filter.MaxSize();
    return fileFits || (request.m_bTestFolders && !filter.FilesOnly());
}

// The blocks of part the search reads: those the query leaves whose summaries the filter may
// pass (every: all of them, none ruled out). False when a list does not add up.
bool PickBlocks(const CIndexPart& part, const CKeyQuery& query, const CLibrarySearchRequest& request,
                std::vector<uint32_t>& blocks, bool& every)
{
    if (!part.CandidateBlocks(query, blocks, every))
        return false;
    if (!AsksSpans(request.m_filter))
        return true;
    std::vector<uint32_t> kept;
    const uint32_t count = every ? part.BlockCount() : uint32_t(blocks.size());
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t b = every ? i : blocks[i];
        if (BlockMayHold(part.Summary(b), request))
            kept.push_back(b);
    }
    if (every && kept.size() == part.BlockCount())
        return true;
    blocks.swap(kept);
    every = false;
    return true;
}

// Which of the manifest's entries may hold what query asks, by its summary: the keys' rows
// for each list of keys, ANDed and ORed as the query says. Nothing when any may (no query,
// no summary, or a row that does not add up).
std::optional<std::vector<bool>> MayHold(const CKeySummary& summary, const CKeyQuery& query)
{
    switch (query.m_kind) {
    case CKeyQuery::Kind::every:
        return std::nullopt;
    case CKeyQuery::Kind::keys:
        return query.m_keys.empty() ? std::nullopt : summary.MayHoldAll(query.m_keys);
    case CKeyQuery::Kind::all:
    case CKeyQuery::Kind::any:
        break;
    }
    const bool all = query.m_kind == CKeyQuery::Kind::all;
    std::optional<std::vector<bool>> joined;
    for (const CKeyQuery& part : query.m_parts) {
        std::optional<std::vector<bool>> one = MayHold(summary, part);
        if (!one) {
            if (!all)
                return std::nullopt;  // one alternative any entry may hold: so may the whole
            continue;                 // it rules nothing out of an AND
        }
        if (!joined) {
            joined = std::move(one);
            continue;
        }
        for (size_t i = 0; i < joined->size() && i < one->size(); ++i)
            (*joined)[i] = all ? (*joined)[i] && (*one)[i] : (*joined)[i] || (*one)[i];
    }
    // An empty "any" admits nothing, but the part's own lists say so too; rule nothing out.
    return joined;
}

// One catalog: from its fresh part when it has one (and the search starts at the top),
// else from its file. False when the search is to stop.
// mayHold: by the manifest's summary, which of its entries may hold every key (nothing:
// any may).
bool SearchCatalog(CCatalogSearch& search, const CLibraryCatalog& catalog, const CLibrarySearchRequest& request,
                   const std::string& indexFolder, const CManifest& manifest, const CKeyQuery& query,
                   const std::optional<std::vector<bool>>& mayHold, unsigned threads, CLibrarySearchOutcome& outcome)
{
    CIndexPart part;
    CCatalogRecords records;
    const CManifestEntry* entry = manifest.Find(catalog.m_id);
    // The part first, with the catalog file only looked at (by the refresh, else stated): a
    // manifest's summary or a part's lists that rule out every block answer without opening
    // the catalog (most catalogs of a selective search), the summary without opening the part
    // either. Records are read only from a catalog opened and found to be the file the part
    // was built from.
    const bool fresh = request.m_bUseIndex && !request.m_from && CatalogIsAsBuilt(entry, catalog);
    if (fresh && mayHold && !(*mayHold)[size_t(entry - manifest.m_entries.data())]) {
        ++outcome.m_indexedCatalogs;
        return true;
    }
    if (fresh && OpenWrittenPart(indexFolder, *entry, catalog.m_id, part)) {
        std::vector<uint32_t> blocks;
        bool every = false;
        const bool listed = PickBlocks(part, query, request, blocks, every);
        if (listed && !every && blocks.empty()) {
            ++outcome.m_indexedCatalogs;
            return true;
        }
        if (listed && OpenPartsCatalog(*entry, catalog, records)) {
            const auto end = search.FromPart(part, records, every ? nullptr : &blocks, threads);
            if (end != CCatalogSearch::End::damaged) {
                ++outcome.m_indexedCatalogs;
                return end != CCatalogSearch::End::stopped;
            }
            search.SkipHandedOn();
        }
    }
    ++outcome.m_scannedCatalogs;
    return search.FromFile(outcome);
}
}  // namespace

UnitVariants AnyCaseVariants()
{
    auto variants = std::make_shared<CCaseVariants>();
    return [variants](char16_t u) { return (*variants)(u); };
}

// What every name a search can match must hold as stored, and what the filter's extensions
// add. The wildcard pattern's literal runs hold as they are, or ignoring case in any of
// their units' cases. A regular expression's literal text (romaji's is the expression
// C/Migemo makes: a list of words, each its own alternative) holds the same way, except that
// ignoring case only a unit with no other case counts (PCRE2 folds case by its own table).
// Width and kana fold a voiced mark into the kana before it, so their names need not hold the
// text's units at all: those read every block the extensions leave.
CKeyQuery LibrarySearchQuery(const CLibrarySearchRequest& request, CRomajiDictionary* romaji)
{
    const CMatchOptions& options = request.m_options;
    const UnitVariants anyCase = AnyCaseVariants();
    const UnitVariants itself = [](char16_t u) { return std::u16string(1, u); };
    const UnitVariants& variants = options.m_bIgnoreCase ? anyCase : itself;
    CKeyQuery name;
    if (request.m_strText.empty() || options.m_bWidth || options.m_bKana) {
        // every block
    } else if (options.m_bRomaji && romaji) {
        name = RegexQuery(romaji->ToRegex(request.m_strText).m_strRegex, variants);
    } else if (options.m_bRegex) {
        name = RegexQuery(request.m_strText, variants);
    } else if (!options.m_bRomaji) {
        name = WildcardQuery(MakeSearchPattern(request.m_strText), variants);
    }
    const std::vector<std::u16string>& extensions = request.m_filter.Extensions();
    if (extensions.empty())
        return name;
    return CKeyQuery::All({std::move(name), ExtensionQuery(extensions, anyCase)});
}

CLibrarySearchOutcome SearchLibrary(const std::vector<CLibraryCatalog>& catalogs, const CLibrarySearchRequest& request,
                                    const LibraryHitSink& sink, const std::atomic<bool>& cancel,
                                    CProgressCounters& progress)
{
    CLibrarySearchOutcome outcome;
    const unsigned threads = request.m_nThreads > 0 ? unsigned(request.m_nThreads) : UsableProcessors();
    std::optional<CRomajiDictionary> own;
    CRomajiDictionary* romaji = request.m_pRomaji;
    if (request.m_options.m_bRomaji && !romaji)
        romaji = &own.emplace();  // read once for all the threads' patterns and the query
    std::vector<CNamePattern> patterns;
    if (!PreparePatterns(request, romaji, threads, patterns, outcome))
        return outcome;
    // Every entry of the candidate blocks is tested with the real pattern all the same.
    const CKeyQuery query = request.m_bUseIndex ? LibrarySearchQuery(request, romaji) : CKeyQuery();
    const std::string indexFolder = IndexFolder(request.m_strLibraryFolder);
    CManifest manifest;
    if (request.m_bUseIndex)
        ReadManifest(indexFolder, manifest);
    const std::optional<std::vector<bool>> mayHold = MayHold(manifest.m_summary, query);
    for (const CLibraryCatalog& catalog : catalogs) {
        if (Cancelled(cancel)) {
            outcome.m_bCut = true;
            break;
        }
        CCatalogSearch search(catalog, patterns, request, sink, cancel, progress);
        bool goOn = true;
        try {
            goOn = SearchCatalog(search, catalog, request, indexFolder, manifest, query, mayHold, threads, outcome);
        } catch (const CNameMatchError& e) {
            // As the one-catalog search: the name ends this catalog's search, with its message.
            outcome.m_problems.push_back({catalog.m_id, MatchErrorMessage(e.Name())});
        }
        outcome.m_hits += search.Hits();
        if (!goOn) {
            outcome.m_bCut = true;
            break;
        }
    }
    return outcome;
}
