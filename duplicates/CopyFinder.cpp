/*
 * Finds which other catalogs hold copies of the files below a path in one catalog, and how much of
 * each folder they cover. The subject is read first, because its sizes, name keys and hashes
 * become the filter through which the other catalogs are read. The keys that pass are sorted into
 * lookup tables, each subject file is looked up there on parallel threads, and the holders found
 * are joined into one list. Folder sums come last, since they walk that joined list. The steps
 * share one result, in which files, folders and holders refer to each other by index.
 */
#include "CopyFinder.h"

#include "ArchiveException.h"
#include "CaseFold.h"
#include "FileKeys.h"
#include "ParallelFor.h"
#include "ProgressCounters.h"
#include "StreamPathScope.h"

#include <algorithm>
#include <array>
#include <optional>
#include <tuple>

namespace {

// The subject's files as its key and where its entry lies in the result.
struct CSubjectFile {
    // m_key.m_file starts as the record's number in the whole catalog. ReadSubject later sets the
    // HASHED bit in it, and from then on it is no plain index.
    CFileKey m_key;
    uint32_t m_entry = 0;               // into the result's files
    // UINT32_MAX means no hash. It is set together with the HASHED bit, so test m_key.Hashed()
    // before using it.
    uint32_t m_hashIndex = UINT32_MAX;  // into the subject's hashes
};

// The first eight bytes of a hash, as a key of a set.
uint64_t HashWord(const CContentHashes::Hash& hash)
{
    // The first byte ends up highest: bytes 01 02 03 04 05 06 07 08 give 0x0102030405060708.
    // Different hashes may share this word, so a hit in a set built from it still needs the full
    // comparison that CElsewhere makes.
    uint64_t word = 0;
    for (int i = 0; i < 8; ++i)
        word = word << 8 | hash[size_t(i)];
    return word;
}

struct CSubject {
    std::vector<CSubjectFile> m_files;
    // Stays empty when the catalog has no hashes or its block is not intact.
    std::vector<CContentHashes::Hash> m_hashes;
};

// Counts every file record, so that the scope's files know their place among them.
class CRecordCounter final : public CCatalogEvents {
public:
    explicit CRecordCounter(CCatalogEvents& inner) : m_inner(inner) {}
    // Zero-based number of the record being handled. It has meaning only once a file was counted;
    // before that the subtraction wraps around.
    uint32_t Current() const { return m_nFiles - 1; }
    uint32_t Files() const { return m_nFiles; }

    void EnterFolder(const CStreamEntry& entry, int64_t folders, int64_t files) override
    {
        m_inner.EnterFolder(entry, folders, files);
    }
    void File(const CStreamEntry& entry) override
    {
        // Counted before passing on, so that Current() already names this record when the inner
        // handler asks.
        ++m_nFiles;
        m_inner.File(entry);
    }
    void LeaveFolder() override { m_inner.LeaveFolder(); }

private:
    CCatalogEvents& m_inner;
    uint32_t m_nFiles = 0;
};

// The subject's folders and files below the path, into the result.
class CSubjectEvents final : public IScopedEvents {
public:
    CSubjectEvents(CCopiesResult& result, const CMatchSettings& settings, const std::atomic<bool>& cancel,
                   CProgressCounters& progress)
        : m_result(result), m_settings(settings), m_cancel(cancel), m_progress(progress)
    {}
    // Must be called before the first file arrives, as File() uses the pointer without checking
    // it.
    void UseCounter(const CRecordCounter* counter) { m_pCounter = counter; }
    // Only the file of this name (without case), the first one: the path named a file.
    void OnlyFile(std::u16string name) { m_onlyFile = std::move(name); }

    std::vector<CSubjectFile> m_files;

    void EnterAbove(std::u16string_view name) override
    {
        // With "Disk" and then "Users" above and "docs" as the path's own folder, m_above becomes
        // "Users\" and the folder's path "\Users\docs\".
        if (m_depthAbove++ > 0) {  // the top's own name is not part of a path
            m_above += name;
            m_above += u'\\';
        }
    }
    // Nothing to undo: m_above is read only while m_open is empty, when the scope's own folder is
    // entered.
    void LeaveAbove() override {}
    void EnterFolder(const CStreamEntry& entry, int64_t, int64_t) override
    {
        // The parent's index is pushed once more so that LeaveFolder() has something to pop. The
        // greater depth is also how File() knows that a file is not directly in the named file's
        // folder.
        if (m_onlyFile && !m_open.empty()) {  // below the named file's folder: nothing to list
            m_open.push_back(m_open.back());
            return;
        }
        CCopiesResult::Folder folder;
        if (m_open.empty()) {
            folder.m_strPath = u"\\" + m_above;
            if (m_depthAbove > 0) {  // the path's own folder: its name too
                folder.m_strPath += entry.name;
                folder.m_strPath += u'\\';
            }
        } else {
            folder.m_strPath = m_result.m_folders[m_open.back()].m_strPath;
            folder.m_strPath += entry.name;
            folder.m_strPath += u'\\';
            folder.m_parent = int32_t(m_open.back());
        }
        // The index is taken before the folder is appended. A parent is therefore stored before
        // its children and has the lower index, which SumFolders() relies on.
        m_open.push_back(uint32_t(m_result.m_folders.size()));
        m_result.m_folders.push_back(std::move(folder));
    }
    void LeaveFolder() override { m_open.pop_back(); }
    void File(const CStreamEntry& entry) override
    {
        // True at 65,536 records, 131,072 and so on, so the shared atomics are touched at most
        // once in that many files.
        if ((m_pCounter->Files() & 0xFFFFU) == 0) {
            m_progress.m_loadedFiles.fetch_add(0x10000, std::memory_order_relaxed);
            if (m_cancel.load(std::memory_order_relaxed))
                throw CCancelledException();
        }
        // The named file is the folder's own first one of that name, whatever its size: the
        // files of its subfolders come first in the catalog and must not take its place.
        if (m_onlyFile) {
            if (m_bTaken || m_open.size() != 1 || !EqualsNoCase(entry.name, *m_onlyFile))
                return;
            // Set before the size and attribute tests: if the named file fails them, no later file
            // of the same name takes its place.
            m_bTaken = true;
        }
        if ((entry.attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
            entry.size < m_settings.m_minSize)
            return;
        CCopiesResult::Folder& folder = m_result.m_folders[m_open.back()];
        // A folder's own files arrive in one run after those of its subfolders, so the first index
        // and the count are enough to describe them.
        if (folder.m_fileCount == 0)
            folder.m_firstFile = uint32_t(m_result.m_files.size());
        ++folder.m_fileCount;
        CCopiesResult::File file;
        file.m_folder = m_open.back();
        // All names lie end to end in m_text, so the offset must be taken before the name is
        // appended. "a.txt" followed by "b.doc" gives offsets 0 and 5.
        file.m_nameAt = m_result.m_text.size();
        file.m_nameLength = uint32_t(entry.name.size());
        file.m_size = entry.size;
        file.m_writeTime = entry.lastWriteTime.Value();
        m_result.m_text += entry.name;
        // The entry index is the present size of the result's list, so this has to come before the
        // file is added there.
        m_files.push_back(
            {{entry.size, NameKey(entry.name, file.m_writeTime, m_settings.m_bAnyTime), 0, m_pCounter->Current()},
             uint32_t(m_result.m_files.size())});
        m_result.m_files.push_back(file);
    }

private:
    CCopiesResult& m_result;
    const CMatchSettings& m_settings;
    const std::atomic<bool>& m_cancel;
    CProgressCounters& m_progress;
    const CRecordCounter* m_pCounter = nullptr;
    std::optional<std::u16string> m_onlyFile;
    bool m_bTaken = false;
    std::u16string m_above;
    size_t m_depthAbove = 0;
    std::vector<uint32_t> m_open;
};

// Reads the subject below the path (its file when the path names one) with its hashes.
// False when it could not be read or holds no such path: the result says which.
bool ReadSubject(const CKeyCatalog& catalog, const CCopiesQuestion& question, const std::atomic<bool>& cancel,
                 CProgressCounters& progress, CCopiesResult& result, CSubject& subject)
{
    // One reading of the catalog. It starts by clearing the lists, because a second reading may
    // follow and must not add to the first one's folders and files.
    auto read = [&](std::u16string_view path, std::optional<std::u16string> onlyFile, bool& namesAFile) {
        result.m_folders.clear();
        result.m_files.clear();
        result.m_text.clear();
        CSubjectEvents events(result, question.m_match, cancel, progress);
        if (onlyFile) {
            events.OnlyFile(std::move(*onlyFile));
        } else {
            // Room for as many files as the file could hold, and for their names (each
            // record holds its name's units, two bytes each, among its 24 bytes or more).
            const size_t most = MostFileRecords(catalog.m_strPath);
            result.m_files.reserve(most);
            events.m_files.reserve(most);
            result.m_text.reserve(most * 12);
        }
        CPathScope scope(path, events);
        // The counter sits outside the scope and so counts files beyond the path too. The hashes
        // are found by a record's number in the whole catalog, and counting inside the scope would
        // give files the wrong hash.
        CRecordCounter counter(scope);
        events.UseCounter(&counter);
        CStreamOutcome outcome = StreamCatalog(catalog.m_strPath, counter, ExtrasWanted::hashes);
        result.m_bFound = scope.Found();
        namesAFile = !scope.Found() && scope.NamesAFile();
        subject.m_files = std::move(events.m_files);
        return std::pair(std::move(outcome), scope.FolderPath());
    };
    bool namesAFile = false;
    auto [outcome, folderPath] = read(question.m_strPath, std::nullopt, namesAFile);
    // The path is first taken for a folder. Only when that fails and its last part names a file is
    // the catalog read again, for the containing folder and that one name.
    if (outcome.m_status == LoadStatus::loaded && namesAFile) {
        const std::u16string& path = question.m_strPath;
        // Trailing backslashes are skipped. For "\docs\a.txt\" cut is 10 and start is 5, so five
        // units from position 6 give "a.txt"; without any backslash before the name it begins at
        // 0.
        const size_t cut = path.find_last_not_of(u'\\');
        const size_t start = path.find_last_of(u'\\', cut);
        std::u16string name = path.substr(start == std::u16string::npos ? 0 : start + 1,
                                          start == std::u16string::npos ? cut + 1 : cut - start);
        bool unused = false;
        outcome = read(folderPath, std::move(name), unused).first;
        // Found speaks of the folder here. The file itself may still be missing from the list, for
        // instance when it is below the minimum size.
        result.m_bNamesAFile = result.m_bFound;
    }
    // The flag is tested as well, since it may have been set after the reading finished. The lists
    // can be partly filled at this point, so m_bCancelled has to be looked at before them.
    if (outcome.m_status == LoadStatus::cancelled || cancel.load()) {
        result.m_bCancelled = true;
        return false;
    }
    if (outcome.m_status != LoadStatus::loaded) {
        // What was read before the damage is no answer.
        result.m_folders.clear();
        result.m_files.clear();
        result.m_text.clear();
        result.m_bFound = false;
        result.m_taken.m_problems.push_back({question.m_subject, outcome.m_strMessage});
        return false;
    }
    // An empty catalog counts as found whatever the path, with no folders or files to show.
    result.m_bFound = result.m_bFound || outcome.m_bEmpty;
    if (!result.m_bFound)
        return false;
    if (const std::u16string_view warning = BlockWarningText(outcome.m_block.m_verdict); !warning.empty())
        result.m_taken.m_warnings.push_back({question.m_subject, std::u16string(warning)});
    // Hashes count only from an intact block. Otherwise the files stay unhashed and can match by
    // name key or size alone, as far as the rules allow.
    if (outcome.m_block.m_verdict == BlockVerdict::intact && outcome.m_block.m_extras.m_hashes) {
        CContentHashes& h = *outcome.m_block.m_extras.m_hashes;
        const std::vector<uint32_t> at = HashPlaces(h);
        for (CSubjectFile& f : subject.m_files) {
            // The table gives a record's place among the hashes, or UINT32_MAX for none. It may be
            // shorter than the number of records, hence the bounds test.
            if (f.m_key.m_file < at.size() && at[f.m_key.m_file] != UINT32_MAX) {
                result.m_files[f.m_entry].m_bHashed = true;
                // Must come before the next statement, which changes m_file so that it no longer
                // works as an index.
                f.m_hashIndex = at[f.m_key.m_file];
                f.m_key.m_file |= CFileKey::HASHED;
            }
        }
        subject.m_hashes = std::move(h.m_hashes);
    }
    return true;
}

// The other catalogs' keys in two sorted tables: by size and hash (hashed files), and by
// size and name key (every file).
class CElsewhere {
public:
    CElsewhere(std::vector<CCatalogKeys>& catalogs, MatchRules rules) : m_rules(rules)
    {
        for (CCatalogKeys& c : catalogs) {
            for (const CFileKey& k : c.m_keys) {
                if (k.Hashed())
                    m_byHash.push_back({k.m_size, c.HashOf(k), k.m_catalog});
                m_byName.push_back({k.m_size, k.m_nameKey, k.m_catalog, k.Hashed()});
            }
            // Each catalog's keys are dropped once copied, so that not all of them stay in memory
            // twice. HashOf() needs the catalog's data, so this cannot move into the inner loop.
            c = {};
        }
        std::sort(m_byHash.begin(), m_byHash.end());
        // The order must begin with the fields Holders() searches by: size alone under the size
        // rules, otherwise size and name key. The order among remaining ties does not matter,
        // since Holders() sorts what it finds.
        std::sort(m_byName.begin(), m_byName.end(), [this](const CNamed& a, const CNamed& b) {
            return m_rules == MatchRules::size
                       ? std::tie(a.m_size, a.m_catalog) < std::tie(b.m_size, b.m_catalog)
                       : std::tie(a.m_size, a.m_nameKey, a.m_catalog) < std::tie(b.m_size, b.m_nameKey, b.m_catalog);
        });
    }

    // The catalogs holding a match of file, each once with its best kind, in the order asked.
    // found: the caller's scratch space (one per thread).
    void Holders(const CSubjectFile& file, const CSubject& subject, std::vector<CCopiesResult::Holder>& found,
                 std::vector<CCopiesResult::Holder>& out) const
    {
        found.clear();
        const CFileKey& k = file.m_key;
        const bool hashed = k.Hashed();
        if (m_rules == MatchRules::size) {
            // Only the size of the probe is compared; its other fields are fillers.
            auto [lo, hi] = std::equal_range(m_byName.begin(), m_byName.end(), CNamed{k.m_size, 0, 0, false},
                                             [](const CNamed& a, const CNamed& b) { return a.m_size < b.m_size; });
            for (auto it = lo; it != hi; ++it)
                found.push_back({it->m_catalog, MatchKind::candidate});
        } else {
            if (hashed && m_rules != MatchRules::nameSize) {
                const CHashed probe{k.m_size, subject.m_hashes[file.m_hashIndex], 0};
                auto [lo, hi] = std::equal_range(m_byHash.begin(), m_byHash.end(), probe, SameContent);
                for (auto it = lo; it != hi; ++it)
                    found.push_back({it->m_catalog, MatchKind::certain});
            }
            // Under the usual rules a hashed and an unhashed file of equal size and name key are a
            // probable match, while two hashed ones with different hashes are none. Under the
            // content rules the loop adds nothing, so an unhashed file gets no holders.
            if (m_rules != MatchRules::content || !hashed) {
                auto [lo, hi] =
                    std::equal_range(m_byName.begin(), m_byName.end(), CNamed{k.m_size, k.m_nameKey, 0, false},
                                     [](const CNamed& a, const CNamed& b) {
                                         return std::tie(a.m_size, a.m_nameKey) < std::tie(b.m_size, b.m_nameKey);
                                     });
                for (auto it = lo; it != hi; ++it) {
                    // Under the usual rules two hashed files go by their hashes alone.
                    if (m_rules == MatchRules::nameSize || (m_rules == MatchRules::usual && !(hashed && it->m_bHashed)))
                        found.push_back({it->m_catalog, MatchKind::probable});
                }
            }
        }
        // Puts a catalog's best kind first, provided MatchKind orders certain before probable.
        // Catalog 2 probable, 0 certain, 2 certain becomes 0 certain, 2 certain, 2 probable, and
        // the loop below keeps the first two.
        std::sort(found.begin(), found.end(), [](const CCopiesResult::Holder& a, const CCopiesResult::Holder& b) {
            return std::tie(a.m_catalog, a.m_kind) < std::tie(b.m_catalog, b.m_kind);
        });
        // Appends without clearing, as out gathers the holders of a whole run of files.
        for (size_t i = 0; i < found.size(); ++i) {
            if (i == 0 || found[i].m_catalog != found[i - 1].m_catalog)
                out.push_back(found[i]);
        }
    }

private:
    struct CHashed {
        uint64_t m_size;
        CContentHashes::Hash m_hash;
        uint32_t m_catalog;
        bool operator<(const CHashed& o) const
        {
            return std::tie(m_size, m_hash, m_catalog) < std::tie(o.m_size, o.m_hash, o.m_catalog);
        }
    };
    struct CNamed {
        uint64_t m_size;
        uint64_t m_nameKey;
        uint32_t m_catalog;
        bool m_bHashed;
    };
    // Leaves the catalog out, so that one search spans all catalogs with this content. It must
    // stay a leading part of operator< for the binary search to work on the sorted table.
    static bool SameContent(const CHashed& a, const CHashed& b)
    {
        return std::tie(a.m_size, a.m_hash) < std::tie(b.m_size, b.m_hash);
    }

    MatchRules m_rules;
    std::vector<CHashed> m_byHash;
    std::vector<CNamed> m_byName;
};

// Each folder's sums over its subtree, children before parents (a folder's index is
// always above its parent's), and its top holders.
void SumFolders(CCopiesResult& result)
{
    // For each folder, pairs of a catalog and the bytes it holds; until tidied, a catalog may
    // appear many times.
    std::vector<std::vector<std::pair<uint32_t, uint64_t>>> held(result.m_folders.size());
    for (const CCopiesResult::File& f : result.m_files) {
        CCopiesResult::Folder& folder = result.m_folders[f.m_folder];
        ++folder.m_nFiles;
        folder.m_nBytes += f.m_size;
        // A file's bytes count once here however many catalogs hold it, whereas the loop below
        // credits every holder. The holders' byte totals can therefore add up to more than the
        // folder's.
        if (f.m_holderCount > 0)
            folder.m_nBytesElsewhere += f.m_size;
        for (uint32_t h = f.m_firstHolder; h < f.m_firstHolder + f.m_holderCount; ++h)
            held[f.m_folder].emplace_back(result.m_holders[h].m_catalog, f.m_size);
    }
    // Merges the entries of one catalog in place: (2,10), (0,5), (2,7) sorts to (0,5), (2,7),
    // (2,10) and ends as (0,5), (2,17).
    auto tidy = [](std::vector<std::pair<uint32_t, uint64_t>>& v) {
        std::sort(v.begin(), v.end());
        size_t out = 0;
        for (size_t i = 0; i < v.size(); ++i) {
            if (out > 0 && v[out - 1].first == v[i].first)
                v[out - 1].second += v[i].second;
            else
                v[out++] = v[i];
        }
        v.resize(out);
    };
    // Going down from the highest index, all children have added their sums before a folder passes
    // its own on.
    for (size_t i = result.m_folders.size(); i-- > 0;) {
        CCopiesResult::Folder& folder = result.m_folders[i];
        tidy(held[i]);
        if (folder.m_parent >= 0) {
            CCopiesResult::Folder& parent = result.m_folders[size_t(folder.m_parent)];
            parent.m_nFiles += folder.m_nFiles;
            parent.m_nBytes += folder.m_nBytes;
            parent.m_nBytesElsewhere += folder.m_nBytesElsewhere;
            auto& up = held[size_t(folder.m_parent)];
            // The parent gets the full list before it is cut to the top three. A catalog ranking
            // fourth in every subfolder may still lead in the parent.
            up.insert(up.end(), held[i].begin(), held[i].end());
        }
        std::vector<std::pair<uint32_t, uint64_t>>& top = held[i];
        // Being stable, the sort leaves catalogs with equal bytes in catalog order, as tidy left
        // them.
        std::stable_sort(top.begin(), top.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        constexpr size_t TOP = 3;
        if (top.size() > TOP)
            top.resize(TOP);
        folder.m_top = std::move(top);
    }
}

}  // namespace

std::u16string CCopiesResult::FilePath(const File& file) const
{
    std::u16string path = m_folders[file.m_folder].m_strPath;
    if (path.empty() || path.back() != u'\\')
        path += u'\\';
    path += FileName(file);
    return path;
}

CCopiesResult FindCopies(const std::vector<CKeyCatalog>& catalogs, const CCopiesQuestion& question,
                         const std::atomic<bool>& cancel, CProgressCounters& progress)
{
    CCopiesResult result;
    result.m_taken.m_sameAs = SameCatalogs(catalogs);
    // The catalog that stands for a group of identical ones: itself when m_sameAs is negative,
    // else the one named there.
    auto root = [&](size_t i) { return result.m_taken.m_sameAs[i] < 0 ? i : size_t(result.m_taken.m_sameAs[i]); };
    CSubject subject;
    if (question.m_subject >= catalogs.size() ||
        !ReadSubject(catalogs[question.m_subject], question, cancel, progress, result, subject))
        return result;
    // Only what can match a file of the subject is kept of the others: its sizes while
    // reading, then its sizes with its name keys, or with its hashes.
    std::vector<uint64_t> sizes, named, hashed;
    for (const CSubjectFile& f : subject.m_files) {
        sizes.push_back(f.m_key.m_size);
        named.push_back(CKeySet::Pair(f.m_key.m_size, f.m_key.m_nameKey));
        if (f.m_key.Hashed())
            hashed.push_back(CKeySet::Pair(f.m_key.m_size, HashWord(subject.m_hashes[f.m_hashIndex])));
    }
    // Optional, so that each set can be built in its own slot by a separate task; the references
    // below are taken only after all three are built.
    std::optional<CKeySet> sets[3];
    const std::vector<uint64_t>* of[3] = {&sizes, &named, &hashed};
    ForEachInParallel(3, question.m_match.m_nThreads, [&](size_t i) { sets[i].emplace(*of[i]); });
    const CKeySet& sizeSet = *sets[0];
    const CKeySet& nameSet = *sets[1];
    const CKeySet& hashSet = *sets[2];
    CKeyFilter filter;
    filter.m_pSizes = &sizeSet;
    const MatchRules rules = question.m_match.m_rules;
    // Under the size rules m_keep stays unset and the size set alone filters.
    if (rules != MatchRules::size) {
        // A coarse sieve: what passes may still fail the exact comparison in Holders(). The lambda
        // refers to local sets, so they must outlive the reading below.
        filter.m_keep = [&](const CCatalogKeys& c, const CFileKey& k) {
            return (rules != MatchRules::content && nameSet.Contains(CKeySet::Pair(k.m_size, k.m_nameKey))) ||
                   (k.Hashed() && rules != MatchRules::nameSize &&
                    hashSet.Contains(CKeySet::Pair(k.m_size, HashWord(c.HashOf(k)))));
        };
    }
    // Reads one catalog of each identical group and none of the subject's own. With m_sameAs {-1,
    // -1, 0, 1} and subject 2, only catalog 1 is read.
    std::vector<bool> keep(catalogs.size());
    for (size_t i = 0; i < catalogs.size(); ++i)
        keep[i] = root(i) == i && root(i) != root(question.m_subject);
    std::vector<CCatalogKeys> keys = ReadCatalogKeys(catalogs, keep, question.m_match, filter, cancel, progress);
    result.m_bCancelled = TakeProblems(keys, result.m_taken) || result.m_bCancelled;
    if (result.m_bCancelled || cancel.load()) {
        // A fresh result, so that a cancelled search returns nothing but the flag.
        CCopiesResult cancelled;
        cancelled.m_bCancelled = true;
        return cancelled;
    }
    const CElsewhere elsewhere(keys, question.m_match.m_rules);
    // The files' holders looked up on every processor, a run of files each, then put one
    // run after another.
    constexpr size_t FILES_PER_TASK = 8192;
    // Rounded up: 20,000 files make 3 runs, the last from 16,384 to 19,999. No files make no runs.
    const size_t tasks = (subject.m_files.size() + FILES_PER_TASK - 1) / FILES_PER_TASK;
    std::vector<std::vector<CCopiesResult::Holder>> held(tasks);
    // No lock is needed: a task writes only its own held list and the entries of its own files.
    ForEachInParallel(tasks, question.m_match.m_nThreads, [&](size_t task) {
        std::vector<CCopiesResult::Holder> found;
        const size_t end = std::min(subject.m_files.size(), (task + 1) * FILES_PER_TASK);
        for (size_t i = task * FILES_PER_TASK; i < end; ++i) {
            const CSubjectFile& f = subject.m_files[i];
            CCopiesResult::File& file = result.m_files[f.m_entry];
            file.m_firstHolder = uint32_t(held[task].size());  // within the run, until the runs are joined
            elsewhere.Holders(f, subject, found, held[task]);
            file.m_holderCount = uint32_t(held[task].size()) - file.m_firstHolder;
        }
    });
    for (size_t task = 0; task < tasks; ++task) {
        // Taken before the run's holders are appended. If run 0 left 50 holders, a file of run 1
        // starting at 3 now starts at 53.
        const uint32_t base = uint32_t(result.m_holders.size());
        const size_t end = std::min(subject.m_files.size(), (task + 1) * FILES_PER_TASK);
        for (size_t i = task * FILES_PER_TASK; i < end; ++i)
            result.m_files[subject.m_files[i].m_entry].m_firstHolder += base;
        result.m_holders.insert(result.m_holders.end(), held[task].begin(), held[task].end());
        held[task] = {};
    }
    // Must follow the joining, because it reads m_firstHolder as an index into the whole list.
    SumFolders(result);
    return result;
}
