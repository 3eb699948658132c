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
#include "FolderTreeTestOptions.h"
#include "WildcardMatch.h"

#include <algorithm>
#include <condition_variable>
#include <optional>
#include <system_error>
#include <exception>
#include <mutex>
#include <thread>

namespace {

bool Cancelled(const std::atomic<bool>& cancel) { return cancel.load(std::memory_order_relaxed); }

// A run of blocks is what a worker takes at a time (512 entries each); runs are taken at most
// this many per worker ahead of the one being handed on.
constexpr uint32_t BLOCKS_PER_RUN = 16;
constexpr size_t RUNS_AHEAD_PER_WORKER = 4;

class CBlockRuns;

// One catalog's search; knows how many hits it has handed on, so that a part found damaged
// half-way can be replaced by the file without handing any hit on twice.
class CCatalogSearch {
public:
    CCatalogSearch(const CLibraryCatalog& catalog, const CNamePattern& pattern, const CLibrarySearchRequest& request,
                   const LibraryHitSink& sink, const std::atomic<bool>& cancel, CProgressCounters& progress)
        : m_catalog(catalog), m_pattern(pattern), m_request(request), m_sink(sink), m_cancel(cancel),
          m_progress(progress)
    {}

    enum class End { done, stopped, damaged };

    // From the part, its entries read from records (the catalog it was built from): the
    // candidate blocks (all of them without keys), in order.
    End FromPart(const CIndexPart& part, CCatalogRecords& records, const std::vector<uint32_t>& keys, unsigned threads)
    {
        m_pPart = &part;
        m_pRecords = &records;
        m_reader.pRecords = &records;
        if (keys.empty() && threads > 1 && part.BlockCount() >= 2 * BLOCKS_PER_RUN)
            return EveryBlockInParallel(threads);
        std::vector<uint32_t> blocks;
        if (!keys.empty() && !part.CandidateBlocks(keys, blocks))
            return End::damaged;
        const uint32_t count = keys.empty() ? part.BlockCount() : uint32_t(blocks.size());
        for (uint32_t i = 0; i < count; ++i) {
            if (Cancelled(m_cancel))
                return End::stopped;
            const End end = SearchBlock(keys.empty() ? i : blocks[i]);
            if (end != End::done)
                return end;
        }
        return End::done;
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
        const std::vector<CNameFile>& files = names.Files();
        const std::vector<CNameFolder>& folders = names.Folders();
        size_t tested = 0;
        for (uint32_t f = 0; f < folders.size(); ++f) {
            const CNameFolder& folder = folders[f];
            tested += 1 + folder.m_fileEnd - folder.m_fileBegin;
            if (tested >= 4096) {
                tested = 0;
                if (Cancelled(m_cancel))
                    return false;
            }
            std::u16string path;  // the folder's, made at its first hit
            if (Tested(true) && m_pattern.Matches(names.NameAt(folder.m_name, folder.m_length))) {
                path = names.FolderPath(f);
                if (!Hand({m_catalog.m_id, path, true, 0}))
                    return false;
            }
            if (!Tested(false))
                continue;
            for (uint32_t i = folder.m_fileBegin; i < folder.m_fileEnd; ++i) {
                const std::u16string_view name = names.NameAt(files[i].m_name, files[i].m_length);
                if (!m_pattern.Matches(name))
                    continue;
                if (path.empty())
                    path = names.FolderPath(f);
                if (!Hand({m_catalog.m_id, path + std::u16string(name), false, files[i].m_size}))
                    return false;
            }
        }
        BumpCounter(m_progress.m_loadedFiles, int64_t(names.Size()));
        return true;
    }

private:
    bool Tested(bool folder) const { return folder ? m_request.m_bTestFolders : m_request.m_bTestFiles; }

    // What a block's names are tested with: the records read from, the block's entries and the
    // path of the folder last asked for (hits come in runs of one folder's files). One per
    // thread that reads blocks.
    struct CBlockReader {
        explicit CBlockReader(CCatalogRecords* records) : pRecords(records) {}
        CCatalogRecords* pRecords;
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
            if (!Tested(e.m_bFolder) || !m_pattern.Matches(block.Name(i)))
                continue;
            CLibraryHit hit{m_catalog.m_id, {}, e.m_bFolder, e.m_size};
            if (!FolderPath(e.m_folder, reader, hit.m_strPath))
                return End::damaged;
            if (!e.m_bFolder)
                hit.m_strPath += block.Name(i);
            if (!take(std::move(hit)))
                return End::stopped;
        }
        return std::nullopt;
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

    // Every block of the part, read by several threads (a pattern without a literal run to
    // look up: nothing narrows the blocks, so the cores share them). Each worker takes the
    // next run of blocks, reads it with a descriptor of its own onto the catalog the part was
    // checked against, and keeps the run's hits; this thread hands the runs' hits on in block
    // order, so the hits and their order are the one-thread search's. A worker takes a run
    // at most a window ahead of the one being handed on, so a pattern that takes nearly every
    // name holds few hits at a time.
    End EveryBlockInParallel(unsigned threads);
    void ReadRuns(CBlockRuns& runs) const;  // a worker's loop
    End HandRuns(CBlockRuns& runs);         // the calling thread's, in run order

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
    const CNamePattern& m_pattern;
    const CLibrarySearchRequest& m_request;
    const LibraryHitSink& m_sink;
    const std::atomic<bool>& m_cancel;
    CProgressCounters& m_progress;
    const CIndexPart* m_pPart = nullptr;
    CCatalogRecords* m_pRecords = nullptr;
    CBlockReader m_reader{nullptr};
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

void CCatalogSearch::ReadRuns(CBlockRuns& runs) const
{
    CCatalogRecords records;
    CBlockReader reader(&records);
    const bool shared = records.Share(*m_pRecords);
    const uint32_t blockCount = m_pPart->BlockCount();
    size_t r = 0;
    while (runs.Take(r)) {
        try {
            if (!shared)
                throw std::system_error(errno, std::generic_category(), "no descriptor for a search thread");
            CBlockRuns::CRun run;
            const uint32_t end = std::min<uint32_t>(blockCount, uint32_t(r + 1) * BLOCKS_PER_RUN);
            for (uint32_t b = uint32_t(r) * BLOCKS_PER_RUN; b < end && !run.end; ++b) {
                if (Cancelled(m_cancel)) {
                    run.end = End::stopped;
                    break;
                }
                run.end = TestBlock(b, reader, [&run](CLibraryHit&& hit) {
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

CCatalogSearch::End CCatalogSearch::EveryBlockInParallel(unsigned threads)
{
    CBlockRuns runs((m_pPart->BlockCount() + BLOCKS_PER_RUN - 1) / BLOCKS_PER_RUN, threads * RUNS_AHEAD_PER_WORKER);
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
            workers.push_back(StartThread([this, &runs] { ReadRuns(runs); }));
        } catch (const std::system_error&) {
            break;  // fewer workers: the ones started share the runs
        }
    }
    if (!workers.empty())
        return HandRuns(runs);
    for (uint32_t b = 0; b < m_pPart->BlockCount(); ++b) {
        if (Cancelled(m_cancel))
            return End::stopped;
        const End end = SearchBlock(b);
        if (end != End::done)
            return end;
    }
    return End::done;
}
}  // namespace

CLibrarySearchOutcome SearchLibrary(const std::vector<CLibraryCatalog>& catalogs, const CLibrarySearchRequest& request,
                                    const LibraryHitSink& sink, const std::atomic<bool>& cancel,
                                    CProgressCounters& progress)
{
    CLibrarySearchOutcome outcome;
    const CNamePattern pattern(MakeSearchPattern(request.m_strText));
    const std::vector<uint32_t> keys = RequiredTrigrams(pattern.Pattern());
    const unsigned threads = request.m_nThreads > 0 ? unsigned(request.m_nThreads) : UsableProcessors();
    const std::string indexFolder = IndexFolder(request.m_strLibraryFolder);
    CManifest manifest;
    if (request.m_bUseIndex)
        ReadManifest(indexFolder, manifest);
    for (const CLibraryCatalog& catalog : catalogs) {
        if (Cancelled(cancel)) {
            outcome.m_bCut = true;
            break;
        }
        CCatalogSearch search(catalog, pattern, request, sink, cancel, progress);
        CIndexPart part;
        CCatalogRecords records;
        bool goOn = true;
        if (request.m_bUseIndex && OpenFreshPart(indexFolder, manifest.Find(catalog.m_id), catalog, part, &records)) {
            const auto end = search.FromPart(part, records, keys, threads);
            goOn = end != CCatalogSearch::End::stopped;
            if (end == CCatalogSearch::End::damaged) {
                search.SkipHandedOn();
                goOn = search.FromFile(outcome);
                ++outcome.m_scannedCatalogs;
            } else {
                ++outcome.m_indexedCatalogs;
            }
        } else {
            goOn = search.FromFile(outcome);
            ++outcome.m_scannedCatalogs;
        }
        outcome.m_hits += search.Hits();
        if (!goOn) {
            outcome.m_bCut = true;
            break;
        }
    }
    return outcome;
}
