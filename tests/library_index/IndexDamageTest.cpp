// The index is a cache: whatever happens to a catalog file or to the index's own files, a
// search gives the hits of the catalogs as they are now (or reports a catalog it cannot
// read), and the next update puts the index right.
#include "ContentHash.h"
#include "IndexManifest.h"
#include "IndexPart.h"
#include "LibraryFixture.h"
#include "LittleEndian.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace libraryfixture;

namespace {

std::vector<std::string> PartFiles(const std::string& indexFolder)
{
    std::vector<std::string> parts;
    if (DIR* dir = ::opendir(indexFolder.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name.size() > 4 && name.substr(name.size() - 4) == ".qix")
                parts.push_back(indexFolder + "/" + name);
        }
        ::closedir(dir);
    }
    std::sort(parts.begin(), parts.end());
    return parts;
}

void Overwrite(const std::string& path, double where, std::string_view bytes)
{
    std::string data = ReadFileBytes(path);
    const size_t at = std::min(data.size() - 1, size_t(double(data.size()) * where));
    data.replace(at, std::min(bytes.size(), data.size() - at), bytes);
    const int fd = ::open(path.c_str(), O_WRONLY);  // in place, as a faulty disk or tool would
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, data.data(), data.size(), 0), ssize_t(data.size()));
    ::close(fd);
}

struct CLibrarySetup {
    CTempDir dir;
    std::unique_ptr<CCatalogLibrary> library;
    std::vector<CLibraryCatalog> catalogs;

    explicit CLibrarySetup(int entries = 1500)
    {
        std::mt19937 rng(7);
        std::u16string error;
        library = CCatalogLibrary::Open(dir / "lib", error);
        for (int i = 0; i < 3; ++i) {
            const std::string path = dir / ("c" + std::to_string(i) + ".qdx");
            WriteRandomCatalog(path, rng, entries);
            library->Add(path, {}, error);
        }
        catalogs = library->Catalogs(error);
        Reindex(library->Folder(), catalogs);
    }
    std::string Index() const { return IndexFolder(library->Folder()); }
};

// Changes part's bytes with change, then makes its checksums and its manifest entry agree
// with them, as a part written that way would be.
void RewritePart(const CLibrarySetup& s, const std::string& part, const std::function<void(std::string&)>& change)
{
    std::string data = ReadFileBytes(part);
    change(data);
    auto* bytes = reinterpret_cast<unsigned char*>(data.data());
    // The header (IndexPart.cpp): the body's checksum at 96, the header's own at 120.
    PutU64(bytes + 96, ContentHash(bytes + 128, data.size() - 128));
    const uint64_t signature = ContentHash(bytes, 120);
    PutU64(bytes + 120, signature);
    WriteFileBytes(part, data);
    CManifest manifest;
    ASSERT_TRUE(ReadManifest(s.Index(), manifest));
    for (CManifestEntry& entry : manifest.m_entries) {
        if (s.Index() + "/" + entry.m_strPartName == part) {
            entry.m_signature = signature;
            ASSERT_TRUE(IdentityOfPath(part, entry.m_part));
        }
    }
    WriteManifest(s.Index(), manifest);
}

const std::u16string TEXTS[] = {u"ab", u"a", u"日本", u"*"};

// Folded, regex, romaji and filtered searches read the blocks their own way: none of them
// may take a damaged part's word either.
const CQuery QUERIES[] = {
    {.text = u"AB", .options = {.m_bIgnoreCase = true}},
    {.text = u"日本", .options = {.m_bWidth = true, .m_bKana = true}},
    {.text = u"^a.*é$", .options = {.m_bRegex = true}},
    {.text = u"nihon", .options = {.m_bRomaji = true}},
    {.text = u"a", .filter = {.m_sizes = {u"+500"}}},
    {.text = u"", .filter = {.m_extensions = {u"é"}}},
};

void ExpectSearchesMatchTheFiles(const CLibrarySetup& s, const std::string& what)
{
    for (const std::u16string& text : TEXTS) {
        const auto expected = Reference(s.catalogs, text, true, true);
        EXPECT_EQ(Search(s.catalogs, s.library->Folder(), text, true, true, true), expected) << what;
    }
    for (const CQuery& query : QUERIES) {
        const auto expected = Reference(s.catalogs, query);
        ASSERT_TRUE(expected);
        EXPECT_EQ(Search(s.catalogs, s.library->Folder(), query, true), *expected) << what << " " << Describe(query);
    }
}

}  // namespace

TEST(IndexDamage, DamagedOrMissingIndexFilesNeverGiveAWrongHit)
{
    using Damage = std::function<void(const CLibrarySetup&)>;
    const std::vector<std::pair<const char*, Damage>> cases = {
        {"part header", [](auto& s) { Overwrite(PartFiles(s.Index())[0], 0.05, "\xff\xff\xff\xff"); }},
        {"part trigram table", [](auto& s) { Overwrite(PartFiles(s.Index())[1], 0.1, "\x01\x02\x03"); }},
        {"part lists", [](auto& s) { Overwrite(PartFiles(s.Index())[0], 0.3, std::string(64, '\0')); }},
        {"part tables", [](auto& s) { Overwrite(PartFiles(s.Index())[2], 0.8, "garbage!"); }},
        {"part cut short", [](auto& s) { ::truncate(PartFiles(s.Index())[1].c_str(), 300); }},
        {"part gone", [](auto& s) { ::unlink(PartFiles(s.Index())[0].c_str()); }},
        {"manifest damaged", [](auto& s) { Overwrite(s.Index() + "/manifest", 0.5, "zz"); }},
        {"manifest gone", [](auto& s) { ::unlink((s.Index() + "/manifest").c_str()); }},
        {"a part swapped for another's",
         [](auto& s) {
             const auto parts = PartFiles(s.Index());
             WriteFileBytes(parts[0], ReadFileBytes(parts[1]));
         }},
        {"a part of an earlier format, with its manifest entry",
         [](auto& s) {
             // As an earlier version left it: every checksum and the manifest agree with the
             // part; only the format's version (after the magic) says it is not this one's.
             RewritePart(s, PartFiles(s.Index())[0], [](std::string& data) { data[8] = char(data[8] - 1); });
         }},
    };
    for (const auto& [what, damage] : cases) {
        CLibrarySetup s;
        damage(s);
        ExpectSearchesMatchTheFiles(s, what);
        EXPECT_FALSE(IsLibraryIndexFresh(s.library->Folder(), s.catalogs)) << what;
        const CIndexUpdateOutcome again = Reindex(s.library->Folder(), s.catalogs);
        EXPECT_GE(again.m_rebuilt, 1) << what;
        EXPECT_TRUE(IsLibraryIndexFresh(s.library->Folder(), s.catalogs)) << what;
        CLibrarySearchOutcome outcome;
        Search(s.catalogs, s.library->Folder(), u"ab", true, true, true, &outcome);
        EXPECT_EQ(outcome.m_indexedCatalogs, 3) << what;
    }
}

// A part says where its entries' records lie in the catalog. Places that cannot be right,
// behind good checksums (as a faulty writer would leave them), must not give a wrong hit, a
// hit twice, a hang or a crash: the catalog is read from its file instead, from where the
// part failed. (A place inside the catalog at the wrong record cannot be told from a right
// one; the catalog's identity and the part's checksums are what keep those away.)
TEST(IndexDamage, WrongPlacesInAGoodPartFallBackToTheFile)
{
    using namespace index_part_layout;
    auto field = [](const std::string& data, size_t at) {
        return GetU64(reinterpret_cast<const unsigned char*>(data.data()) + at);
    };
    auto put32 = [](std::string& data, uint64_t at, uint32_t v) {
        PutU32(reinterpret_cast<unsigned char*>(data.data()) + at, v);
    };
    auto put64 = [](std::string& data, uint64_t at, uint64_t v) {
        PutU64(reinterpret_cast<unsigned char*>(data.data()) + at, v);
    };
    // Where row i of each table starts.
    auto block = [&](const std::string& d, uint64_t i) {
        return field(d, BLOCK_TABLE_OFFSET_AT) + BLOCK_ROW_BYTES * i;
    };
    auto folder = [&](const std::string& d, uint64_t i) {
        return field(d, FOLDER_TABLE_OFFSET_AT) + FOLDER_ROW_BYTES * i;
    };
    using Change = std::function<void(std::string&)>;
    const std::vector<std::pair<const char*, Change>> cases = {
        {"a block's record past the catalog's end", [&](std::string& d) { put64(d, block(d, 1) + 8, 1u << 30); }},
        {"a block's folder past the last", [&](std::string& d) { put32(d, block(d, 1), 0xFFFFFFF0u); }},
        {"a block past its folder's files", [&](std::string& d) { put32(d, block(d, 1) + 4, 0xFFFFFFF0u); }},
        {"a folder's record past the catalog's end",
         [&](std::string& d) { put64(d, folder(d, 5) + 4, uint64_t(1) << 40); }},
        {"a folder's files moved", [&](std::string& d) { put64(d, folder(d, 5) + 12, 2); }},
        {"a folder its own parent", [&](std::string& d) { put32(d, folder(d, 5), 5); }},
        {"the last folder's parent after it",
         [&](std::string& d) {
             const uint64_t last = field(d, FOLDER_COUNT_AT) - 1;
             put32(d, folder(d, last), uint32_t(last + 1));
         }},
    };
    for (const auto& [what, change] : cases) {
        CLibrarySetup s;
        for (const std::string& part : PartFiles(s.Index()))
            RewritePart(s, part, change);
        ExpectSearchesMatchTheFiles(s, what);
    }
}

// A short pattern has every block of a part read by several threads: a place found wrong
// half-way (in a run other threads read ahead of) still gives the file's hits, each once.
TEST(IndexDamage, APartReadByManyThreadsThatIsWrongHalfWayFallsBackToTheFile)
{
    using namespace index_part_layout;
    CLibrarySetup s(40000);  // about 80 blocks a catalog: several runs for every thread
    for (const std::string& part : PartFiles(s.Index()))
        RewritePart(s, part, [](std::string& d) {
            const uint64_t table = GetU64(reinterpret_cast<const unsigned char*>(d.data()) + BLOCK_TABLE_OFFSET_AT);
            PutU64(reinterpret_cast<unsigned char*>(d.data()) + table + BLOCK_ROW_BYTES * 40 + 8, uint64_t(1) << 30);
        });
    for (const std::u16string text : {u"a", u"*", u"日?"}) {
        const auto expected = Reference(s.catalogs, text, true, true);
        for (const int threads : {1, 4}) {
            CLibrarySearchOutcome outcome;
            EXPECT_EQ(Search(s.catalogs, s.library->Folder(), text, true, true, true, &outcome, threads), expected)
                << threads << " threads";
            EXPECT_EQ(outcome.m_scannedCatalogs, int64_t(s.catalogs.size()));
        }
    }
}

TEST(IndexDamage, ChangedRemovedOrDamagedCatalogsAreReadOrReportedNeverTakenFromTheIndex)
{
    using Change = std::function<void(const CLibrarySetup&)>;
    const std::vector<std::tuple<const char*, Change, int>> cases = {
        {"replaced by another tree",
         [](auto& s) {
             std::mt19937 rng(99);
             WriteRandomCatalog(s.catalogs[1].m_strPath, rng, 800);
         },
         0},
        {"removed", [](auto& s) { ::unlink(s.catalogs[0].m_strPath.c_str()); }, 1},
        {"cut short", [](auto& s) { ::truncate(s.catalogs[2].m_strPath.c_str(), 100); }, 1},
        {"bytes changed in place, same size", [](auto& s) { Overwrite(s.catalogs[1].m_strPath, 0.5, "QQQQ"); }, -1},
        {"made empty", [](auto& s) { ::truncate(s.catalogs[0].m_strPath.c_str(), 0); }, 0},
    };
    for (const auto& [what, change, problems] : cases) {
        CLibrarySetup s;
        change(s);
        ExpectSearchesMatchTheFiles(s, what);
        CLibrarySearchOutcome outcome;
        Search(s.catalogs, s.library->Folder(), u"a", true, true, true, &outcome);
        if (problems >= 0) {
            EXPECT_EQ(int(outcome.m_problems.size()), problems) << what;
        }
        EXPECT_EQ(outcome.m_indexedCatalogs, 2) << what;
        const CIndexUpdateOutcome again = Reindex(s.library->Folder(), s.catalogs);
        EXPECT_EQ(again.m_kept, 2) << what;  // only the changed catalog's part is touched
        ExpectSearchesMatchTheFiles(s, what);
    }
}

// An update killed at any moment leaves the earlier index answering, and the next update
// finishes the job.
TEST(IndexDamage, AKilledOrCancelledUpdateLeavesTheOldIndexUsable)
{
    CLibrarySetup s;
    std::mt19937 rng(5);
    for (const auto& c : s.catalogs)
        WriteRandomCatalog(c.m_strPath, rng, 20000);
    for (int round = 0; round < 4; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Reindex(s.library->Folder(), s.catalogs, true);
            ::_exit(0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + 40 * round));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ExpectSearchesMatchTheFiles(s, "killed update");
    }
    std::atomic<bool> cancel{true};
    CProgressCounters progress;
    EXPECT_TRUE(UpdateLibraryIndex(s.library->Folder(), s.catalogs, true, cancel, progress).m_bCancelled);
    ExpectSearchesMatchTheFiles(s, "cancelled update");
    Reindex(s.library->Folder(), s.catalogs);
    EXPECT_TRUE(IsLibraryIndexFresh(s.library->Folder(), s.catalogs));
    EXPECT_EQ(PartFiles(s.Index()).size(), s.catalogs.size());  // no leftovers
}

// A search in one process while another rebuilds the index gives correct hits throughout.
TEST(IndexDamage, SearchWhileAnotherProcessUpdates)
{
    CLibrarySetup s;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (int i = 0; i < 15; ++i)
            Reindex(s.library->Folder(), s.catalogs, true);
        ::_exit(0);
    }
    const auto expected = Reference(s.catalogs, u"ab", true, true);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(Search(s.catalogs, s.library->Folder(), u"ab", true, true, true), expected);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
