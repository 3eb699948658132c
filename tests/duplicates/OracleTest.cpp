// The duplicates and the copies of random catalog sets against the brute-force oracle, under
// every rule with and without any time, across and a few least sizes; with one thread and,
// for a fifth of the seeds (every rule and setting among them), with eight, which must give
// the same answer. A failure names its seed and its question.
#include "CatalogSet.h"
#include "CatalogStream.h"
#include "NameCodec.h"
#include "Oracle.h"
#include "ProgressCounters.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <random>

using namespace dupestest;

namespace {

// The sanitizers make every call many times slower: fewer seeds there, still every rule
// with every setting (sixteen seeds hold them all).
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr uint32_t SEEDS = 48;
#else
constexpr uint32_t SEEDS = 200;
#endif
constexpr MatchRules RULES[] = {MatchRules::usual, MatchRules::content, MatchRules::nameSize, MatchRules::size};
constexpr uint64_t MIN_SIZES[] = {0, 1, 2, 4096};

void Paths(const MFolder& folder, const std::u16string& path, std::vector<std::u16string>& folders,
           std::vector<std::u16string>& files)
{
    for (const MFile& f : folder.m_files)
        files.push_back(path + u"\\" + f.m_name);
    for (const MFolder& sub : folder.m_folders) {
        folders.push_back(path + u"\\" + sub.m_name);
        Paths(sub, path + u"\\" + sub.m_name, folders, files);
    }
}

class CQuestions {
public:
    CQuestions(uint32_t seed, const MCatalogSet& set) : m_engine(seed * 7919u + 1), m_set(set) {}

    // Every rule meets every setting of time, across and least size over sixteen seeds.
    static CDuplicateOptions Duplicates(MatchRules rules, uint32_t seed)
    {
        const uint32_t combo = (seed + 5 * uint32_t(rules)) % 16;
        CDuplicateOptions options;
        options.m_match.m_rules = rules;
        options.m_match.m_bAnyTime = combo & 1;
        options.m_bAcross = combo & 2;
        options.m_match.m_minSize = MIN_SIZES[combo >> 2];
        return options;
    }

    CMatchSettings Match(MatchRules rules)
    {
        CMatchSettings match;
        match.m_rules = rules;
        match.m_bAnyTime = Below(2) == 1;
        match.m_minSize = MIN_SIZES[Below(4)];
        return match;
    }

    // A subject that can be read, and a path in it: the whole catalog, a folder (its case
    // sometimes changed), a file, or nothing there.
    CCopiesQuestion Copies(MatchRules rules)
    {
        std::vector<uint32_t> readable;
        for (uint32_t i = 0; i < m_set.m_listings.size(); ++i)
            if (!m_set.IsProblem(i) && m_set.m_listings[i].m_how != Listing::emptyFile)
                readable.push_back(i);
        CCopiesQuestion q;
        q.m_subject = readable[Below(uint32_t(readable.size()))];
        q.m_match = Match(rules);
        std::vector<std::u16string> folders;
        std::vector<std::u16string> files;
        Paths(m_set.TreeOf(q.m_subject).m_root, u"", folders, files);
        const uint32_t r = Below(10);
        if (r < 3 && !folders.empty())
            q.m_strPath = folders[Below(uint32_t(folders.size()))];
        else if (r < 5 && !files.empty())
            q.m_strPath = files[Below(uint32_t(files.size()))];
        else if (r < 6)
            q.m_strPath = u"\\Docs\\nothing";
        if (Below(3) == 0)
            for (char16_t& c : q.m_strPath)
                if (c < 0x80 && std::isalpha(int(c)))
                    c = char16_t(std::toupper(int(c)));
        return q;
    }

private:
    uint32_t Below(uint32_t n) { return uint32_t(m_engine() % n); }

    std::mt19937 m_engine;
    const MCatalogSet& m_set;
};

// What the expected answers held over all seeds: the sets must keep meeting every kind of
// group and copy, and every kind of question, or the comparison proves little.
class CCoverage {
public:
    void Note(const std::string& expected)
    {
        for (const char* what : {"group certain", "group probable", "group candidate", ":certain", ":probable",
                                 ":candidate", "found, a file", "not found", "problem ", "warning ", " hashed"})
            if (expected.find(what) != std::string::npos)
                ++m_seen[what];
        // The first line, "same as: -1 0 ...", names an earlier catalog for one listed twice.
        const std::string sameAs = expected.substr(0, expected.find('\n'));
        for (size_t at = sameAs.find(' '); at != std::string::npos; at = sameAs.find(' ', at + 1))
            if (at + 1 < sameAs.size() && std::isdigit(static_cast<unsigned char>(sameAs[at + 1])))
                ++m_seen["listed twice"];
    }
    std::string Missing() const
    {
        std::string missing;
        for (const char* what :
             {"group certain", "group probable", "group candidate", ":certain", ":probable", ":candidate",
              "found, a file", "not found", "problem ", "warning ", " hashed", "listed twice"})
            if (m_seen.count(what) == 0)
                missing += std::string(what) + "; ";
        return missing;
    }

private:
    std::map<std::string, int> m_seen;
};

// Runs the question with one thread and, for every fifth seed, with eight too (threads
// cost much under the sanitizers); the text of the first.
template <typename Ask> std::string BothThreadCounts(uint32_t seed, unsigned& threads, Ask ask)
{
    threads = 1;
    std::string one = ask();
    if (seed % 5 == 0) {
        threads = 8;
        EXPECT_EQ(one, ask()) << "eight threads answer otherwise than one";
    }
    return one;
}

}  // namespace

TEST(DuplicatesOracle, RandomSetsAnswerAsEveryPairComparedByTheRules)
{
    // DUPES_ORACLE_SEED=N runs seed N alone, to look at a failure again.
    const char* only = std::getenv("DUPES_ORACLE_SEED");
    const uint32_t first = only ? uint32_t(std::strtoul(only, nullptr, 10)) : 1;
    const uint32_t last = only ? first : SEEDS;
    int failures = 0;
    CCoverage coverage;
    const std::atomic<bool> cancel{false};
    for (uint32_t seed = first; seed <= last && failures < 3; ++seed) {
        CTempDir dir;
        const MCatalogSet set = RandomSet(seed);
        const std::vector<CKeyCatalog> catalogs = StoreSet(set, dir);
        const COracle oracle(set);
        CQuestions questions(seed, set);
        for (const MatchRules rules : RULES) {
            CDuplicateOptions options = CQuestions::Duplicates(rules, seed);
            std::string faults;
            const std::string actual = BothThreadCounts(seed, options.m_match.m_nThreads, [&] {
                CProgressCounters progress;
                const CDuplicateResult result = FindDuplicates(catalogs, options, cancel, progress);
                faults = oracle.GroupFaults(result, options.m_match);
                return DuplicatesText(result, rules);
            });
            const std::string expected = oracle.Duplicates(options);
            coverage.Note(expected);
            if (actual != expected || !faults.empty()) {
                ++failures;
                ADD_FAILURE() << "seed " << seed << ", duplicates, " << DescribeMatch(options.m_match)
                              << (options.m_bAcross ? ", across" : "") << "\n"
                              << DescribeSet(set) << "expected:\n"
                              << expected << "actual:\n"
                              << actual << faults;
            }

            CCopiesQuestion question = questions.Copies(rules);
            const std::string copies = BothThreadCounts(seed, question.m_match.m_nThreads, [&] {
                CProgressCounters progress;
                return CopiesText(FindCopies(catalogs, question, cancel, progress), rules);
            });
            const std::string expectedCopies = oracle.Copies(question);
            coverage.Note(expectedCopies);
            if (copies != expectedCopies) {
                ++failures;
                ADD_FAILURE() << "seed " << seed << ", copies of " << question.m_subject << " under \""
                              << EncodeNativeName(question.m_strPath) << "\", " << DescribeMatch(question.m_match)
                              << "\n"
                              << DescribeSet(set) << "expected:\n"
                              << expectedCopies << "actual:\n"
                              << copies;
            }
        }
    }
    if (!only) {
        EXPECT_EQ(coverage.Missing(), "") << "the random sets no longer meet these";
    }
}

namespace {

// The file records as a streamed read hands them on: "\folder|name|size|time|attributes".
class CFileRecords final : public CCatalogEvents {
public:
    void EnterFolder(const CStreamEntry& entry, int64_t, int64_t) override
    {
        m_path.push_back(m_path.empty()
                             ? u"\\"
                             : (m_path.back() == u"\\" ? u"\\" : m_path.back() + u"\\") + std::u16string(entry.name));
    }
    void File(const CStreamEntry& entry) override
    {
        m_records.push_back(
            Record(m_path.back(), entry.name, entry.size, entry.lastWriteTime.Value(), entry.attributes));
    }
    void LeaveFolder() override { m_path.pop_back(); }

    static std::string Record(std::u16string_view folder, std::u16string_view name, uint64_t size, uint64_t time,
                              uint32_t attributes)
    {
        return EncodeNativeName(folder) + "|" + EncodeNativeName(name) + "|" + std::to_string(size) + "|" +
               std::to_string(time) + "|" + std::to_string(attributes);
    }

    std::vector<std::u16string> m_path;
    std::vector<std::string> m_records;
};

}  // namespace

// The oracle's order of file records and hashes is the stored catalog's.
TEST(DuplicatesOracle, RandomSetsAreStoredAsModelled)
{
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        CTempDir dir;
        const MCatalogSet set = RandomSet(seed);
        const std::vector<CKeyCatalog> catalogs = StoreSet(set, dir);
        for (uint32_t i = 0; i < catalogs.size(); ++i) {
            CFileRecords records;
            const CStreamOutcome outcome = StreamCatalog(catalogs[i].m_strPath, records, ExtrasWanted::hashes);
            if (set.IsProblem(i)) {
                EXPECT_NE(outcome.m_status, LoadStatus::loaded);
                continue;
            }
            ASSERT_EQ(outcome.m_status, LoadStatus::loaded);
            const MTree& tree = set.TreeOf(i);
            std::vector<std::string> expected;
            for (const MRecord& r : RecordOrder(tree.m_root))
                expected.push_back(CFileRecords::Record(r.m_folder, r.m_pFile->m_name, r.m_pFile->m_size,
                                                        r.m_pFile->m_time, r.m_pFile->m_attributes));
            EXPECT_EQ(records.m_records, expected);
            const BlockVerdict verdict = tree.m_block == BlockKind::bare            ? BlockVerdict::absent
                                         : tree.m_block == BlockKind::damagedHashes ? BlockVerdict::damaged
                                                                                    : BlockVerdict::intact;
            EXPECT_EQ(outcome.m_block.m_verdict, verdict);
            EXPECT_EQ(outcome.m_block.m_extras.m_hashes.has_value(), tree.m_block == BlockKind::hashes);
            if (tree.m_block == BlockKind::hashes) {
                EXPECT_EQ(outcome.m_block.m_extras.m_hashes->m_states.size(), expected.size());
            }
        }
    }
}
