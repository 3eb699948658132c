/*
 * Finds duplicate groups in two passes over the catalogs. Keys of size and name are first spread
 * into buckets by size, and each bucket is sorted and cut into draft groups by CGrouping. The
 * paths of the drafted members are then read, CAssembly checks the drafts against the real names
 * and times, and LayOut sorts what remains into the result. FindDuplicates runs these steps
 * strictly in turn, because each one consumes or frees what the step before it left. Inside a
 * step, a parallel task writes only to its own catalog, bucket, part or range of the output, so
 * the tasks need no lock between them.
 */
#include "DuplicateFinder.h"

#include "FileKeys.h"
#include "MemberPaths.h"
#include "ParallelFor.h"
#include "ProgressCounters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <tuple>

namespace {

// Files go to buckets by their size, so that a bucket holds every file of its sizes and is
// grouped on its own, on any thread, in memory a processor's cache can hold.
constexpr unsigned BUCKET_BITS = 12;
constexpr size_t BUCKETS = size_t{1} << BUCKET_BITS;

// Multiplies by a large odd constant modulo 2^64 and keeps the top 12 bits, so near sizes land far
// apart: size 1 goes to bucket 0x9E3 (2531), size 2 to 0x3C6 (966). Equal sizes share a bucket,
// which is what lets each bucket be grouped alone.
size_t BucketOf(uint64_t size) { return size_t((size * 0x9E3779B97F4A7C15ULL) >> (64 - BUCKET_BITS)); }

// A member as the grouping knows it: its catalog and file record, with CFileKey::HASHED.
struct CDraftMember {
    uint32_t m_catalog = 0;
    uint32_t m_file = 0;

    // The flag shares the word with the record number, so it has to be masked off before the
    // number is used as an index or compared.
    uint32_t File() const { return m_file & ~CFileKey::HASHED; }
    bool Hashed() const { return (m_file & CFileKey::HASHED) != 0; }
    // Compares without the flag; otherwise hashed members would be ordered apart from unhashed
    // ones of the same catalog, not by file record.
    bool operator<(const CDraftMember& other) const
    {
        return std::pair(m_catalog, File()) < std::pair(other.m_catalog, other.File());
    }
};

struct CDraft {
    MatchKind m_kind = MatchKind::certain;
    uint64_t m_size = 0;
    // An index and not a pointer, since the members' array may move as later groups are added.
    size_t m_first = 0;  // into the drafts' members
    uint32_t m_count = 0;
};

// The draft groups of one bucket, with one shared members array that each group takes a contiguous
// range of.
struct CDrafts {
    std::vector<CDraft> m_groups;
    std::vector<CDraftMember> m_members;

    void Add(MatchKind kind, uint64_t size, const CFileKey* begin, const CFileKey* end)
    {
        const size_t first = m_members.size();
        for (const CFileKey* k = begin; k != end; ++k)
            m_members.push_back({k->m_catalog, k->m_file});
        // Sorts only the tail just added, so the ranges of earlier groups stay put. CAssembly
        // counts catalogs by comparing neighbours and LayOut takes the first member as the group's
        // place, and both need this order.
        std::sort(m_members.begin() + std::ptrdiff_t(first), m_members.end());
        m_groups.push_back({kind, size, first, uint32_t(end - begin)});
    }
};

// All keys of all catalogs in one array by bucket. The array's pages are touched only as
// keys arrive, and each catalog's own keys are freed once placed, so the two copies never
// both stand in full.
class CBucketedKeys {
public:
    // A counting sort in two passes: the first counts each catalog's keys per bucket, the second
    // copies them to places worked out from those counts. The keys must not change between the
    // two.
    explicit CBucketedKeys(std::vector<CCatalogKeys>& catalogs, unsigned threads)
    {
        std::vector<std::vector<size_t>> counts(catalogs.size());
        ForEachInParallel(catalogs.size(), threads, [&](size_t c) {
            counts[c].assign(BUCKETS, 0);
            for (const CFileKey& key : catalogs[c].m_keys)
                ++counts[c][BucketOf(key.m_size)];
        });
        // One start more than there are buckets, so that End of the last bucket can read the start
        // after it.
        m_starts.assign(BUCKETS + 1, 0);
        std::vector<std::vector<size_t>> places(catalogs.size(), std::vector<size_t>(BUCKETS));
        size_t at = 0;
        // Inside a bucket the catalogs lie one after another. If bucket 0 gets 3 keys from catalog
        // 0 and 2 from catalog 1, they start at 0 and 3, and bucket 1 starts at 5. Each catalog
        // thus has ranges of its own, and the threads placing keys never write to the same slot.
        for (size_t b = 0; b < BUCKETS; ++b) {
            m_starts[b] = at;
            for (size_t c = 0; c < catalogs.size(); ++c) {
                places[c][b] = at;
                at += counts[c][b];
            }
        }
        m_starts[BUCKETS] = at;
        // Plain malloc leaves the array uninitialized, where a vector would write to every element
        // first. At least one element is asked for, because malloc(0) may return null and would be
        // taken for a lack of memory.
        m_keys.reset(static_cast<CFileKey*>(std::malloc(std::max<size_t>(at, 1) * sizeof(CFileKey))));
        if (!m_keys)
            throw std::bad_alloc();
        ForEachInParallel(catalogs.size(), threads, [&](size_t c) {
            std::vector<size_t>& place = places[c];
            for (const CFileKey& key : catalogs[c].m_keys)
                std::memcpy(&m_keys.get()[place[BucketOf(key.m_size)]++], &key, sizeof key);
            // Swapping with an empty vector gives the memory back, which clear() would not. The
            // catalog's hashes stay, as GroupByContent still looks them up.
            std::vector<CFileKey>().swap(catalogs[c].m_keys);
        });
    }

    CFileKey* Begin(size_t bucket) { return m_keys.get() + m_starts[bucket]; }
    CFileKey* End(size_t bucket) { return m_keys.get() + m_starts[bucket + 1]; }

private:
    // Memory from malloc has to go back through free, not through the delete that unique_ptr uses
    // by default.
    struct CFree {
        void operator()(CFileKey* p) const { std::free(p); }
    };
    std::unique_ptr<CFileKey, CFree> m_keys;
    std::vector<size_t> m_starts;
};

// Cuts sorted keys into draft groups. m_hashed is scratch space reused from one size to the next,
// so an instance must not be shared between threads.
class CGrouping {
public:
    CGrouping(const std::vector<CCatalogKeys>& catalogs, MatchRules rules) : m_catalogs(catalogs), m_rules(rules) {}

    // The groups of one bucket's keys, which it sorts.
    void Group(CFileKey* begin, CFileKey* end, CDrafts& out)
    {
        // Size comes first so that equal sizes form runs, then the name key so that equal names
        // form runs within them. Catalog and file settle the ties, which keeps the outcome
        // independent of how std::sort treats equal elements.
        std::sort(begin, end, [](const CFileKey& a, const CFileKey& b) {
            return std::tie(a.m_size, a.m_nameKey, a.m_catalog, a.m_file) <
                   std::tie(b.m_size, b.m_nameKey, b.m_catalog, b.m_file);
        });
        // An empty bucket has begin equal to end and is never dereferenced; a size that occurs
        // once makes no group.
        for (CFileKey* run = begin; run != end;) {
            CFileKey* runEnd = run + 1;
            while (runEnd != end && runEnd->m_size == run->m_size)
                ++runEnd;
            if (runEnd - run >= 2)
                GroupOneSize(run, runEnd, out);
            run = runEnd;
        }
    }

private:
    // Applies the rules to the files of one size. Under the usual rules both the content pass and
    // the name pass run over the same keys, so a hashed file can end up in one group of each kind.
    void GroupOneSize(CFileKey* begin, CFileKey* end, CDrafts& out)
    {
        const uint64_t size = begin->m_size;
        if (m_rules == MatchRules::size) {
            out.Add(MatchKind::candidate, size, begin, end);
            return;
        }
        // GroupByContent sorts a copy, so the name order that the loop below relies on is still
        // there afterwards.
        if (m_rules == MatchRules::usual || m_rules == MatchRules::content)
            GroupByContent(begin, end, out);
        if (m_rules == MatchRules::content)
            return;
        // The keys are in name order within the size: each run of one name key is a group.
        for (CFileKey* run = begin; run != end;) {
            CFileKey* runEnd = run + 1;
            bool unhashed = !run->Hashed();
            while (runEnd != end && runEnd->m_nameKey == run->m_nameKey) {
                unhashed = unhashed || !runEnd->Hashed();
                ++runEnd;
            }
            // Under the usual rules a run needs at least one unhashed file: two hashed files of
            // one name are left to the content pass, while one hashed and one unhashed make a
            // probable group. Equal name keys are only a strong hint here; CAssembly::Take
            // compares the names themselves.
            if (runEnd - run >= 2 && (unhashed || m_rules == MatchRules::nameSize))
                out.Add(MatchKind::probable, size, run, runEnd);
            run = runEnd;
        }
    }

    // Groups the hashed files of one size by sorting a copy of their keys by hash and cutting it
    // where the hash changes. Unhashed files are passed over.
    void GroupByContent(const CFileKey* begin, const CFileKey* end, CDrafts& out)
    {
        m_hashed.clear();
        for (const CFileKey* k = begin; k != end; ++k) {
            if (k->Hashed())
                m_hashed.push_back(*k);
        }
        if (m_hashed.size() < 2)
            return;
        auto hashOf = [this](const CFileKey& k) -> const CContentHashes::Hash& {
            return m_catalogs[k.m_catalog].HashOf(k);
        };
        std::sort(m_hashed.begin(), m_hashed.end(),
                  [&](const CFileKey& a, const CFileKey& b) { return hashOf(a) < hashOf(b); });
        for (auto run = m_hashed.begin(); run != m_hashed.end();) {
            auto runEnd = run + 1;
            while (runEnd != m_hashed.end() && hashOf(*runEnd) == hashOf(*run))
                ++runEnd;
            // The end is formed from the first element's address plus the length, since runEnd may
            // be the vector's end and must not be dereferenced. Add puts the members back in
            // catalog order.
            if (runEnd - run >= 2)
                out.Add(MatchKind::certain, begin->m_size, &*run, &*run + (runEnd - run));
            run = runEnd;
        }
    }

    const std::vector<CCatalogKeys>& m_catalogs;
    MatchRules m_rules;
    std::vector<CFileKey> m_hashed;
};

// Every bucket grouped, each thread with its own scratch space.
std::vector<CDrafts> GroupAll(std::vector<CCatalogKeys>& catalogs, const CDuplicateOptions& options,
                              const std::atomic<bool>& cancel)
{
    // Takes the keys out of the catalogs, so from here on their m_keys are empty and only the
    // hashes remain for grouping.
    CBucketedKeys keys(catalogs, options.m_match.m_nThreads);
    std::vector<CDrafts> drafts(BUCKETS);
    constexpr size_t BUCKETS_PER_TASK = 32;
    // 4096 buckets at 32 a task make 128 tasks, each with one CGrouping whose scratch space serves
    // all its buckets.
    ForEachInParallel(BUCKETS / BUCKETS_PER_TASK, options.m_match.m_nThreads, [&](size_t task) {
        CGrouping grouping(catalogs, options.m_match.m_rules);
        for (size_t b = task * BUCKETS_PER_TASK; b < (task + 1) * BUCKETS_PER_TASK; ++b) {
            // A task that stops here leaves its remaining drafts empty. That partial outcome is
            // dropped by FindDuplicates, which checks the cancel flag again before it forms
            // groups.
            if (cancel.load(std::memory_order_relaxed))
                return;
            grouping.Group(keys.Begin(b), keys.End(b), drafts[b]);
        }
    });
    return drafts;
}

// The paths of every member, read again catalog by catalog.
std::vector<CMemberPaths> ReadPaths(const std::vector<CKeyCatalog>& catalogs, const std::vector<CCatalogKeys>& keys,
                                    const std::vector<CDrafts>& drafts, unsigned threads,
                                    const std::atomic<bool>& cancel, CProgressCounters& progress)
{
    std::vector<std::vector<uint32_t>> wanted(catalogs.size());
    for (const CDrafts& d : drafts) {
        for (const CDraftMember& m : d.m_members)
            wanted[m.m_catalog].push_back(m.File());
    }
    std::vector<CMemberPaths> paths(catalogs.size());
    ForEachInParallel(catalogs.size(), threads, [&](size_t c) {
        std::vector<uint32_t>& files = wanted[c];
        // A catalog without drafted members is not read a second time; its paths stay empty but
        // keep their place, so the index still means the catalog.
        if (files.empty())
            return;
        std::sort(files.begin(), files.end());
        // A file in both a certain and a probable group was listed twice. After sorting and this
        // step, each file is asked for once, in ascending record order.
        files.erase(std::unique(files.begin(), files.end()), files.end());
        paths[c] = ReadMemberPaths(catalogs[c], files, keys[c].m_nFileRecords, cancel, progress);
        std::vector<uint32_t>().swap(files);
    });
    return paths;
}

// The groups as they are kept until the result's members are laid out: one array of
// members for all.
struct CFormedGroup {
    MatchKind m_kind = MatchKind::certain;
    uint64_t m_size = 0;
    uint64_t m_bytesToFree = 0;
    // A count of distinct catalogs, not an index as in CDraftMember.
    uint32_t m_catalogs = 0;
    size_t m_first = 0;
    uint32_t m_count = 0;
};
// The groups of one part, a fixed stretch of buckets; m_first of each group points into m_members
// of the same part.
struct CFormed {
    std::vector<CFormedGroup> m_groups;
    std::vector<CDraftMember> m_members;  // by catalog and file record in each group
};

// Turns drafts into final groups. Its three member lists are scratch space kept between drafts, so
// each task makes its own instance.
class CAssembly {
public:
    CAssembly(const std::vector<CMemberPaths>& paths, const CDuplicateOptions& options)
        : m_paths(paths), m_options(options)
    {}

    // One draft as zero or more groups: members of a catalog not read again go, and a
    // probable group whose names (or times) differ after all - two keys that hashed alike -
    // splits.
    void Take(MatchKind kind, uint64_t size, const CDraftMember* begin, const CDraftMember* end, CFormed& out)
    {
        m_members.clear();
        for (const CDraftMember* m = begin; m != end; ++m) {
            if (m_paths[m->m_catalog].Find(m->File()))
                m_members.push_back(*m);
        }
        // Content and size rules do not depend on names, so these drafts need no further check and
        // go on whole.
        if (kind != MatchKind::probable) {
            Add(kind, size, m_members, out);
            return;
        }
        auto same = [&](const CDraftMember& a, const CDraftMember& b) {
            const CMemberPaths& pa = m_paths[a.m_catalog];
            const CMemberPaths& pb = m_paths[b.m_catalog];
            // Find cannot give null here, because only members it has found were kept above.
            const CMemberPaths::Entry& ea = *pa.Find(a.File());
            const CMemberPaths::Entry& eb = *pb.Find(b.File());
            return pa.Name(ea) == pb.Name(eb) && (m_options.m_match.m_bAnyTime || ea.m_writeTime == eb.m_writeTime);
        };
        // Each round takes the first member and those that agree with it, and leaves the others
        // for the next round: names a, b, a, b give {a, a} and then {b, b}. The first member
        // agrees with itself, so the list shrinks each time and the loop ends. Both lists keep the
        // catalog order that Add counts on.
        while (!m_members.empty()) {
            m_same.clear();
            m_rest.clear();
            for (const CDraftMember& m : m_members)
                (same(m_members.front(), m) ? m_same : m_rest).push_back(m);
            Add(kind, size, m_same, out);
            m_members.swap(m_rest);
        }
    }

private:
    void Add(MatchKind kind, uint64_t size, const std::vector<CDraftMember>& members, CFormed& out) const
    {
        // Dropping unread members or splitting by name can leave a single file, which duplicates
        // nothing.
        if (members.size() < 2)
            return;
        uint64_t unhashed = 0;
        uint32_t catalogs = 0;
        for (size_t i = 0; i < members.size(); ++i) {
            unhashed += members[i].Hashed() ? 0 : 1;
            // Counts a catalog where it differs from the member before, which works because
            // members are sorted by catalog: catalogs 0, 0, 2 give 2.
            catalogs += i == 0 || members[i].m_catalog != members[i - 1].m_catalog ? 1 : 0;
        }
        const bool usual = m_options.m_match.m_rules == MatchRules::usual;
        // The draft had an unhashed file, but a split may have put it in another group. A group
        // left with hashed files alone belongs to the content rule.
        if (kind == MatchKind::probable && usual && unhashed == 0)
            return;
        if (m_options.m_bAcross && catalogs < 2)
            return;
        // A probable group's hashed members are counted by the certain groups already.
        const bool hashedCounted = kind == MatchKind::probable && usual && unhashed < members.size();
        // With size 100, three unhashed members next to two hashed ones free 300, all of the
        // unhashed ones. Three unhashed members on their own free 200, as one copy stays. Under
        // nameSize there are no certain groups to count the hashed files, so five members free 400
        // whichever are hashed.
        const uint64_t spare = hashedCounted ? unhashed : members.size() - 1;
        out.m_groups.push_back({kind, size, size * spare, catalogs, out.m_members.size(), uint32_t(members.size())});
        out.m_members.insert(out.m_members.end(), members.begin(), members.end());
    }

    const std::vector<CMemberPaths>& m_paths;
    const CDuplicateOptions& m_options;
    std::vector<CDraftMember> m_members;
    std::vector<CDraftMember> m_same;
    std::vector<CDraftMember> m_rest;
};

// Every part's groups in the result's order, their members as entries of the paths. The
// order is sorted by value (no pointer followed while sorting), and the groups and members
// are laid out on every processor, each group where the counts before it put it.
void LayOut(std::vector<CFormed>& parts, std::vector<CMemberPaths>& paths, unsigned threads, CDuplicateResult& result)
{
    // Carries all that the comparison needs, and through m_part and m_group the way back to the
    // full group.
    struct CSortKey {
        uint64_t m_bytesToFree;
        uint64_t m_size;
        uint32_t m_catalog;  // of the first member
        uint32_t m_file;
        uint32_t m_group;  // in its part
        uint32_t m_count;  // its members, so the sum over the order reads the order alone
        uint16_t m_part;
        MatchKind m_kind;

        bool operator<(const CSortKey& o) const
        {
            if (m_bytesToFree != o.m_bytesToFree)
                return m_bytesToFree > o.m_bytesToFree;
            if (m_size != o.m_size)
                return m_size > o.m_size;
            // A file is in at most one group of each kind, so no two keys tie in full and the
            // order does not depend on the number of threads.
            return std::tie(m_catalog, m_file, m_kind) < std::tie(o.m_catalog, o.m_file, o.m_kind);
        }
    };
    std::vector<size_t> partStarts;  // where each part's keys go
    size_t groups = 0;
    for (const CFormed& part : parts) {
        // Part p fills order from partStarts[p] on, so parts can write their keys at the same
        // time.
        partStarts.push_back(groups);
        groups += part.m_groups.size();
    }
    std::vector<CSortKey> order(groups);
    ForEachInParallel(parts.size(), threads, [&](size_t p) {
        for (size_t g = 0; g < parts[p].m_groups.size(); ++g) {
            const CFormedGroup& group = parts[p].m_groups[g];
            const CDraftMember& first = parts[p].m_members[group.m_first];
            order[partStarts[p] + g] = {group.m_bytesToFree, group.m_size,  first.m_catalog, first.File(),
                                        uint32_t(g),         group.m_count, uint16_t(p),     group.m_kind};
        }
    });
    SortInParallel(order, threads, std::less<>());
    auto groupOf = [&](const CSortKey& key) -> const CFormedGroup& { return parts[key.m_part].m_groups[key.m_group]; };
    // Where each group's members begin: a sum over the order, the one step on one thread.
    result.m_groups.resize(groups);
    uint32_t members = 0;
    // A running sum: groups of 2, 3 and 2 members start at 0, 2 and 5. With the starts known,
    // groups can be filled in any order.
    for (size_t i = 0; i < groups; ++i) {
        result.m_groups[i].m_firstMember = members;
        members += order[i].m_count;
    }
    result.m_members.resize(members);
    constexpr size_t GROUPS_PER_TASK = 4096;
    // Rounds up so that the last, shorter task is not lost: 5000 groups make 2 tasks, the second
    // ending at 5000 through the min above.
    ForEachInParallel((groups + GROUPS_PER_TASK - 1) / GROUPS_PER_TASK, threads, [&](size_t task) {
        const size_t end = std::min(groups, (task + 1) * GROUPS_PER_TASK);
        for (size_t i = task * GROUPS_PER_TASK; i < end; ++i) {
            const CFormed& part = parts[order[i].m_part];
            const CFormedGroup& g = groupOf(order[i]);
            CDuplicateGroup& out = result.m_groups[i];
            // The right side is built in full before it is assigned, so the m_firstMember set by
            // the running sum is carried over and not reset.
            out = {g.m_kind, g.m_size, g.m_bytesToFree, out.m_firstMember, g.m_count, g.m_catalogs};
            CDuplicateResult::Member* member = &result.m_members[out.m_firstMember];
            for (size_t m = g.m_first; m < g.m_first + g.m_count; ++m) {
                const CDraftMember& d = part.m_members[m];
                const CMemberPaths& p = paths[d.m_catalog];
                // Stored as an index into the catalog's entries, so it holds wherever the paths
                // are moved to.
                const uint32_t entry = uint32_t(p.Find(d.File()) - p.m_entries.data());
                *member++ = {d.m_catalog, entry | (d.Hashed() ? CDuplicateResult::HASHED : 0)};
            }
        }
    });
    result.m_nMembers = members;
    for (const CDuplicateGroup& g : result.m_groups)
        result.m_nBytesToFree += g.m_bytesToFree;
    order = {};
    parts = {};
    // The lookup by file record goes only now, after the last call of Find in the tasks above.
    // Members refer to entries by index from here on.
    for (CMemberPaths& p : paths)
        std::vector<uint32_t>().swap(p.m_entryOf);
    result.m_paths = std::move(paths);
}

// Starts from an empty result, so that no half-filled groups or problems come back with a
// cancelled run.
CDuplicateResult Cancelled()
{
    CDuplicateResult result;
    result.m_bCancelled = true;
    return result;
}

}  // namespace

std::u16string CDuplicateResult::MemberPath(size_t member) const
{
    return m_paths[m_members[member].m_catalog].Path(EntryOf(member));
}

std::u16string_view CDuplicateResult::MemberName(size_t member) const
{
    return m_paths[m_members[member].m_catalog].Name(EntryOf(member));
}

CDuplicateResult FindDuplicates(const std::vector<CKeyCatalog>& catalogs, const CDuplicateOptions& options,
                                const std::atomic<bool>& cancel, CProgressCounters& progress)
{
    CDuplicateResult result;
    result.m_taken.m_sameAs = SameCatalogs(catalogs);
    std::vector<bool> keep(catalogs.size());
    // A negative m_sameAs marks a catalog to be read. The others are skipped but keep an empty
    // slot in keys, so indexes go on meaning the catalogs as asked.
    for (size_t i = 0; i < catalogs.size(); ++i)
        keep[i] = result.m_taken.m_sameAs[i] < 0;
    std::vector<CCatalogKeys> keys = ReadCatalogKeys(catalogs, keep, options.m_match, CKeyFilter{}, cancel, progress);
    // TakeProblems comes first in the expression because it also fills m_taken and must not be
    // skipped by the short circuit.
    result.m_bCancelled = TakeProblems(keys, result.m_taken) || result.m_bCancelled;
    if (result.m_bCancelled || cancel.load())
        return Cancelled();
    std::vector<CDrafts> drafts = GroupAll(keys, options, cancel);
    // The hashes have served their purpose once the drafts exist, and are freed before the paths
    // take memory. The records' counts stay for ReadPaths.
    for (CCatalogKeys& k : keys) {
        std::vector<CContentHashes::Hash>().swap(k.m_hashes);
        std::vector<uint32_t>().swap(k.m_hashAt);
    }
    std::vector<CMemberPaths> paths = ReadPaths(catalogs, keys, drafts, options.m_match.m_nThreads, cancel, progress);
    // Also catches a cancel that came during GroupAll, which returns without reporting it.
    if (cancel.load())
        return Cancelled();
    // A catalog may be readable in the first pass and fail in the second; its members are then
    // missing from the paths and Take drops them.
    for (size_t c = 0; c < paths.size(); ++c) {
        if (!paths[c].m_strProblem.empty())
            result.m_taken.m_problems.push_back({uint32_t(c), paths[c].m_strProblem});
    }
    // The problems of the second pass were appended after those of the first, so the two ascending
    // lists are merged by sorting.
    std::sort(result.m_taken.m_problems.begin(), result.m_taken.m_problems.end(),
              [](const CKeyProblem& a, const CKeyProblem& b) { return a.m_catalog < b.m_catalog; });
    // Each task's buckets assembled on their own, as they were grouped.
    constexpr size_t BUCKETS_PER_PART = 64;
    // 4096 buckets at 64 a part make 64 parts, which fits the 16 bits CSortKey has for the part.
    std::vector<CFormed> parts(BUCKETS / BUCKETS_PER_PART);
    ForEachInParallel(parts.size(), options.m_match.m_nThreads, [&](size_t part) {
        CAssembly assembly(paths, options);
        for (size_t b = part * BUCKETS_PER_PART; b < (part + 1) * BUCKETS_PER_PART; ++b) {
            CDrafts& d = drafts[b];
            for (const CDraft& g : d.m_groups)
                assembly.Take(g.m_kind, g.m_size, &d.m_members[g.m_first], &d.m_members[g.m_first] + g.m_count,
                              parts[part]);
            // Frees a bucket's drafts as soon as they are taken over, so they do not all stand
            // beside the formed groups.
            d = {};
        }
    });
    size_t groups = 0;
    for (const CFormed& part : parts)
        groups += part.m_groups.size();
    progress.m_found.store(int64_t(groups), std::memory_order_relaxed);
    LayOut(parts, paths, options.m_match.m_nThreads, result);
    return result;
}
