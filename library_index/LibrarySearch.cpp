#include "LibrarySearch.h"

#include "CatalogLibrary.h"
#include "CatalogNames.h"
#include "FreshPart.h"
#include "IndexManifest.h"
#include "IndexPart.h"
#include "LibraryIndex.h"
#include "NameTrigrams.h"
#include "SearchEngine.h"
#include "WildcardMatch.h"

#include <algorithm>
#include <map>

namespace {

constexpr size_t BLOCK_CACHE = 64;          // decoded blocks kept for the folders above hits
constexpr uint32_t RELEASE_EVERY = 4096;    // blocks between giving a scan's pages back

bool Cancelled(const std::atomic<bool>& cancel) { return cancel.load(std::memory_order_relaxed); }

// One catalog's search; knows how many hits it has handed on, so that a part found damaged
// half-way can be replaced by the file without handing any hit on twice.
class CCatalogSearch {
public:
    CCatalogSearch(const CLibraryCatalog& catalog, const CNamePattern& pattern, const CLibrarySearchRequest& request,
                   const LibraryHitSink& sink, const std::atomic<bool>& cancel, CProgressCounters& progress)
        : m_catalog(catalog), m_pattern(pattern), m_request(request), m_sink(sink), m_cancel(cancel),
          m_progress(progress)
    {
        // The longest literal run: a block whose names' bytes lack it is passed over undecoded.
        const std::u16string_view text = pattern.Pattern();
        std::u16string_view longest;
        for (size_t start = 0, i = 0; i <= text.size(); ++i) {
            if (i == text.size() || text[i] == u'*' || text[i] == u'?') {
                if (i - start > longest.size())
                    longest = text.substr(start, i - start);
                start = i + 1;
            }
        }
        AppendUnitBytes(longest, m_strNeedle);
    }

    enum class End { done, stopped, damaged };

    // From the part: the candidate blocks (all of them without keys), in order.
    End FromPart(const CIndexPart& part, const std::vector<uint32_t>& keys)
    {
        m_pPart = &part;
        std::vector<uint32_t> blocks;
        if (!keys.empty() && !part.CandidateBlocks(keys, blocks))
            return End::damaged;
        const uint32_t count = keys.empty() ? part.BlockCount() : uint32_t(blocks.size());
        for (uint32_t i = 0; i < count; ++i) {
            if (Cancelled(m_cancel))
                return End::stopped;
            const uint32_t b = keys.empty() ? i : blocks[i];
            const End end = SearchBlock(b);
            if (end != End::done)
                return end;
            if (keys.empty() && i % RELEASE_EVERY == RELEASE_EVERY - 1)
                part.ReleaseBlocksBefore(b);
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
        for (size_t i = 0; i < names.Size(); ++i) {
            if (i % 4096 == 4095 && Cancelled(m_cancel))
                return false;
            const CNameEntry& e = names.Entry(i);
            if (!Tested(e.m_bFolder) || !m_pattern.Matches(names.Name(i)))
                continue;
            if (!Hand({m_catalog.m_id, names.Path(i), e.m_bFolder, e.m_bFolder ? 0 : e.m_size}))
                return false;
        }
        BumpCounter(m_progress.m_loadedFiles, int64_t(names.Size()));
        return true;
    }

private:
    using Block = CPartBlock;

    bool Tested(bool folder) const { return folder ? m_request.m_bTestFolders : m_request.m_bTestFiles; }

    End SearchBlock(uint32_t b)
    {
        bool skipped = false;
        const Block* block = Load(b, m_strNeedle, &skipped);
        if (skipped)
            return End::done;
        if (!block)
            return End::damaged;
        BumpCounter(m_progress.m_loadedFiles, int64_t(block->m_entries.size()));
        const uint64_t first = uint64_t(b) * BLOCK_ENTRIES;
        for (size_t i = 0; i < block->m_entries.size(); ++i) {
            const CPartEntry& e = block->m_entries[i];
            if (!Tested(e.m_bFolder) || !m_pattern.Matches(block->Name(i)))
                continue;
            CLibraryHit hit{m_catalog.m_id, {}, e.m_bFolder, e.m_bFolder ? 0 : e.m_size};
            if (!PathOf(first + i, e, block->Name(i), hit.m_strPath))
                return End::damaged;
            if (!Hand(std::move(hit)))
                return End::stopped;
            block = Load(b);  // the path's look-ups may have pushed it out of the cache
            if (!block)
                return End::damaged;
        }
        return End::done;
    }

    // Block b, decoded; null when it does not add up. With a needle, also null (and *pSkipped
    // set) when no name of the block can hold it.
    const Block* Load(uint32_t b, std::string_view needle = {}, bool* pSkipped = nullptr)
    {
        if (auto it = m_blocks.find(b); it != m_blocks.end())
            return &it->second;
        if (m_blocks.size() >= BLOCK_CACHE)
            m_blocks.erase(m_blocks.begin());  // the earliest: later hits lie further on
        Block& block = m_blocks[b];
        bool skipped = false;
        if (!m_pPart->ReadBlock(b, block, needle, &skipped) || skipped) {
            m_blocks.erase(b);
            if (pSkipped)
                *pSkipped = skipped;
            return nullptr;
        }
        return &block;
    }

    // Entry n and its name (valid until the next Load).
    bool EntryAt(uint64_t n, CPartEntry& entry, std::u16string_view& name)
    {
        const Block* block = Load(uint32_t(n / BLOCK_ENTRIES));
        if (!block || n % BLOCK_ENTRIES >= block->m_entries.size())
            return false;
        entry = block->m_entries[n % BLOCK_ENTRIES];
        name = block->Name(n % BLOCK_ENTRIES);
        return true;
    }

    // The folder path of folder entry n ("\\" for the top, else "\\a\\b\\"); the last one
    // asked for is kept, as hits come in runs of one folder's files.
    bool FolderPath(uint64_t n, std::u16string& path)
    {
        if (m_bLastFolder && n == m_lastFolder) {
            path = m_strLastFolderPath;
            return true;
        }
        std::vector<std::u16string> names;
        for (uint64_t at = n; at != 0;) {
            CPartEntry e;
            std::u16string_view name;
            if (!EntryAt(at, e, name) || !e.m_bFolder || e.m_parent >= at || names.size() > at)
                return false;
            names.emplace_back(name);
            at = e.m_parent;
        }
        path.assign(1, u'\\');
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            path += *it;
            path += u'\\';
        }
        m_bLastFolder = true;
        m_lastFolder = n;
        m_strLastFolderPath = path;
        return true;
    }

    bool PathOf(uint64_t n, const CPartEntry& e, std::u16string_view ownName, std::u16string& path)
    {
        if (e.m_bFolder)
            return FolderPath(n, path);
        const std::u16string name(ownName);  // the look-ups may drop its block
        if (n == 0 || e.m_parent >= n || !FolderPath(e.m_parent, path))
            return false;
        path += name;
        return true;
    }

    bool Hand(CLibraryHit hit)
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
        m_blocks.clear();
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
    std::string m_strNeedle;
    std::map<uint32_t, Block> m_blocks;
    bool m_bLastFolder = false;
    uint64_t m_lastFolder = 0;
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
        bool goOn = true;
        if (request.m_bUseIndex && OpenFreshPart(indexFolder, manifest.Find(catalog.m_id), catalog, part)) {
            const auto end = search.FromPart(part, keys);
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
