/*
 * Reads catalogs into compact file keys, one catalog per parallel task. ReadOne streams a catalog
 * through CKeyEvents, which numbers the file records and keeps keys for those that qualify;
 * TakeHashes then marks the hashed ones, and only after that may the caller's filter drop keys.
 * Cancels and failures are stored in each catalog's own slot, and TakeProblems gathers them once
 * the threads are done.
 */
#include "FileKeys.h"

#include "ParallelFor.h"

#include "ArchiveException.h"
#include "CatalogStream.h"
#include "ProgressCounters.h"

#include <sys/stat.h>
#include <xxhash.h>

#include <utility>

namespace {

// Counts into the job's counters in batches, so the threads do not share a line per file.
constexpr uint32_t COUNT_BATCH = 1U << 16;

class CKeyEvents final : public CCatalogEvents {
public:
    CKeyEvents(uint32_t catalog, const CMatchSettings& settings, const CKeySet* sizes, const std::atomic<bool>& cancel,
               CProgressCounters& progress, std::vector<CFileKey>& keys)
        : m_catalog(catalog), m_settings(settings), m_pSizes(sizes), m_cancel(cancel), m_progress(progress),
          m_keys(keys)
    {}
    // Adds the last, incomplete batch to the progress, also when the read ends by an exception.
    ~CKeyEvents() override { Count(); }
    CKeyEvents(const CKeyEvents&) = delete;
    CKeyEvents& operator=(const CKeyEvents&) = delete;

    uint32_t Files() const { return m_nFiles; }

    void EnterFolder(const CStreamEntry&, int64_t, int64_t) override {}
    void LeaveFolder() override {}
    void File(const CStreamEntry& entry) override
    {
        // Numbers every file record, even those left out below, because the hashes are placed by
        // this number.
        const uint32_t file = m_nFiles++;
        if (++m_nUncounted == COUNT_BATCH) {
            Count();
            // The cancel flag is looked at once per 65536 files; the exception is the way out of
            // the streaming read.
            if (m_cancel.load(std::memory_order_relaxed))
                throw CCancelledException();
        }
        // Reparse points, directories and files that are too small get no key, nor do sizes
        // outside m_pSizes when a set is given.
        if ((entry.attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
            entry.size < m_settings.m_minSize || (m_pSizes && !m_pSizes->Contains(entry.size)))
            return;
        m_keys.push_back(
            {entry.size, NameKey(entry.name, entry.lastWriteTime.Value(), m_settings.m_bAnyTime), m_catalog, file});
    }

private:
    void Count()
    {
        m_progress.m_loadedFiles.fetch_add(m_nUncounted, std::memory_order_relaxed);
        m_nUncounted = 0;
    }

    uint32_t m_catalog;
    const CMatchSettings& m_settings;
    const CKeySet* m_pSizes;
    const std::atomic<bool>& m_cancel;
    CProgressCounters& m_progress;
    std::vector<CFileKey>& m_keys;
    uint32_t m_nFiles = 0;
    uint32_t m_nUncounted = 0;
};

// The hashes of an intact block, placed by file record; a catalog without them (or with a
// damaged block) has unhashed files only.
void TakeHashes(CBlockContents& block, CCatalogKeys& keys)
{
    keys.m_strWarning = BlockWarningText(block.m_verdict);
    if (block.m_verdict != BlockVerdict::intact || !block.m_extras.m_hashes)
        return;
    CContentHashes& hashes = *block.m_extras.m_hashes;
    keys.m_hashAt = HashPlaces(hashes);
    keys.m_hashes = std::move(hashes.m_hashes);
    for (CFileKey& key : keys.m_keys) {
        // A record beyond the end of the list, or one whose place is UINT32_MAX, stays unhashed.
        if (key.m_file < keys.m_hashAt.size() && keys.m_hashAt[key.m_file] != UINT32_MAX)
            key.m_file |= CFileKey::HASHED;
    }
}

CCatalogKeys ReadOne(const CKeyCatalog& catalog, uint32_t index, const CMatchSettings& settings,
                     const CKeyFilter& filter, const std::atomic<bool>& cancel, CProgressCounters& progress)
{
    CCatalogKeys keys;
    keys.m_keys.reserve(MostFileRecords(catalog.m_strPath));
    CStreamOutcome outcome;
    {
        // The inner scope ends the events object, and so its final count, before the outcome is
        // looked at.
        CKeyEvents events(index, settings, filter.m_pSizes, cancel, progress, keys.m_keys);
        outcome = StreamCatalog(catalog.m_strPath, events, ExtrasWanted::hashes);
        keys.m_nFileRecords = events.Files();
    }
    if (outcome.m_status == LoadStatus::cancelled || cancel.load(std::memory_order_relaxed)) {
        // Drops the keys gathered so far, so a cancelled or failed catalog adds no files to any
        // group.
        keys = {};
        keys.m_bCancelled = true;
        return keys;
    }
    if (outcome.m_status != LoadStatus::loaded) {
        keys = {};
        keys.m_strProblem = outcome.m_strMessage;
        return keys;
    }
    TakeHashes(outcome.m_block, keys);
    // Runs after TakeHashes so that the filter sees which keys are hashed.
    if (filter.m_keep) {
        std::erase_if(keys.m_keys, [&](const CFileKey& key) { return !filter.m_keep(keys, key); });
        // What is left is small next to what was reserved; the rest goes back now.
        keys.m_keys.shrink_to_fit();
    }
    return keys;
}

}  // namespace

// Hashes are stored only for hashed files, one after another, so a file's hash is found by
// counting the hashed ones before it: hashed, unhashed, hashed gives 0, UINT32_MAX, 1. The second
// check keeps places within the stored hashes if the states promise more.
std::vector<uint32_t> HashPlaces(const CContentHashes& hashes)
{
    std::vector<uint32_t> places(hashes.m_states.size(), UINT32_MAX);
    uint32_t next = 0;
    for (size_t i = 0; i < hashes.m_states.size(); ++i) {
        if (hashes.m_states[i] == HashState::hashed && next < hashes.m_hashes.size())
            places[i] = next++;
    }
    return places;
}

// An upper estimate from the file's size, used only to reserve memory: 2400 bytes give 2400 / 24 +
// 16 = 116. A path that is no regular file gives 0, and nothing is reserved.
size_t MostFileRecords(const std::string& path)
{
    constexpr uint64_t SHORTEST_RECORD = 24;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return size_t(uint64_t(st.st_size) / SHORTEST_RECORD + 16);
}

bool TakeProblems(const std::vector<CCatalogKeys>& keys, CCatalogTaken& taken)
{
    bool cancelled = false;
    for (size_t i = 0; i < keys.size(); ++i) {
        cancelled = cancelled || keys[i].m_bCancelled;
        if (!keys[i].m_strProblem.empty())
            taken.m_problems.push_back({uint32_t(i), keys[i].m_strProblem});
        if (!keys[i].m_strWarning.empty())
            taken.m_warnings.push_back({uint32_t(i), keys[i].m_strWarning});
    }
    return cancelled;
}

uint64_t NameKey(std::u16string_view name, uint64_t writeTime, bool anyTime)
{
    // The write time goes in as the seed, so one hash covers both. Equal names and times give
    // equal keys, but equal keys do not prove equal names.
    return XXH3_64bits_withSeed(name.data(), name.size() * sizeof(char16_t), anyTime ? 0 : writeTime);
}

std::vector<CCatalogKeys> ReadCatalogKeys(const std::vector<CKeyCatalog>& catalogs, const std::vector<bool>& keep,
                                          const CMatchSettings& settings, const CKeyFilter& filter,
                                          const std::atomic<bool>& cancel, CProgressCounters& progress)
{
    std::vector<CCatalogKeys> all(catalogs.size());
    // The largest files first would balance better; the order asked is good enough while
    // catalogs outnumber threads, and the tail is one catalog's read.
    ForEachInParallel(catalogs.size(), settings.m_nThreads, [&](size_t i) {
        // A catalog not yet started when the cancel comes is marked too, so it is not taken for an
        // empty one.
        if (keep[i] && !cancel.load(std::memory_order_relaxed))
            all[i] = ReadOne(catalogs[i], uint32_t(i), settings, filter, cancel, progress);
        else if (keep[i])
            all[i].m_bCancelled = true;
    });
    return all;
}
