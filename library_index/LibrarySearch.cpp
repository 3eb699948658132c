#include "LibrarySearch.h"

#include "CatalogLibrary.h"
#include "CatalogNames.h"
#include "CatalogRecords.h"
#include "FreshPart.h"
#include "IndexManifest.h"
#include "IndexPart.h"
#include "LibraryIndex.h"
#include "NameTrigrams.h"
#include "WildcardMatch.h"

namespace {

bool Cancelled(const std::atomic<bool>& cancel) { return cancel.load(std::memory_order_relaxed); }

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
    End FromPart(const CIndexPart& part, CCatalogRecords& records, const std::vector<uint32_t>& keys)
    {
        m_pPart = &part;
        m_pRecords = &records;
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

    End SearchBlock(uint32_t b)
    {
        if (!m_pPart->ReadBlock(b, *m_pRecords, m_block))
            return End::damaged;
        BumpCounter(m_progress.m_loadedFiles, int64_t(m_block.m_entries.size()));
        for (size_t i = 0; i < m_block.m_entries.size(); ++i) {
            const CPartEntry& e = m_block.m_entries[i];
            if (!Tested(e.m_bFolder) || !m_pattern.Matches(m_block.Name(i)))
                continue;
            CLibraryHit hit{m_catalog.m_id, {}, e.m_bFolder, e.m_size};
            if (!FolderPath(e.m_folder, hit.m_strPath))
                return End::damaged;
            if (!e.m_bFolder)
                hit.m_strPath += m_block.Name(i);
            if (!Hand(hit))
                return End::stopped;
        }
        return End::done;
    }

    // The path of folder f; the last one asked for is kept, as hits come in runs of one
    // folder's files.
    bool FolderPath(uint32_t f, std::u16string& path)
    {
        if (!m_bLastFolder || f != m_lastFolder) {
            if (!m_pPart->FolderPath(f, *m_pRecords, m_strLastFolderPath))
                return false;
            m_bLastFolder = true;
            m_lastFolder = f;
        }
        path = m_strLastFolderPath;
        return true;
    }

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
        m_bLastFolder = false;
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
    CPartBlock m_block;
    bool m_bLastFolder = false;
    uint32_t m_lastFolder = 0;
    std::u16string m_strLastFolderPath;
    uint64_t m_handed = 0;
    uint64_t m_skip = 0;
    int64_t m_hits = 0;
};

}  // namespace

CLibrarySearchOutcome SearchLibrary(const std::vector<CLibraryCatalog>& catalogs, const CLibrarySearchRequest& request,
                                    const LibraryHitSink& sink, const std::atomic<bool>& cancel,
                                    CProgressCounters& progress)
{
    CLibrarySearchOutcome outcome;
    const CNamePattern pattern(MakeSearchPattern(request.m_strText));
    const std::vector<uint32_t> keys = RequiredTrigrams(pattern.Pattern());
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
            const auto end = search.FromPart(part, records, keys);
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
