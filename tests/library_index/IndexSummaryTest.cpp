// The manifest's summary of the parts' keys, the refresh's look handed on to the search, and
// the build on many threads: a catalog the summary rules out answers without its part, a
// summary that does not add up rules nothing out, a file replaced after the look is read
// from the file, and a part is the same bytes however many threads built the index.
#include "ContentHash.h"
#include "IndexManifest.h"
#include "LibraryFixture.h"
#include "LibraryIndexTestOptions.h"
#include "LittleEndian.h"
#include "NameCodec.h"

#include <dirent.h>
#include <unistd.h>

#include <map>

using namespace libraryfixture;

namespace {

std::vector<std::string> PartPaths(const std::string& indexFolder)
{
    std::vector<std::string> parts;
    for (const std::string& name : SortedEntries(indexFolder)) {
        if (name.size() > 4 && name.substr(name.size() - 4) == ".qix")
            parts.push_back(indexFolder + "/" + name);
    }
    return parts;
}

struct CSummaryLibrary {
    CTempDir dir;
    std::unique_ptr<CCatalogLibrary> library;
    std::vector<CLibraryCatalog> catalogs;

    explicit CSummaryLibrary(int count = 3, int entries = 1500)
    {
        std::mt19937 rng(23);
        std::u16string error;
        library = CCatalogLibrary::Open(dir / "lib", error);
        for (int i = 0; i < count; ++i) {
            const std::string path = dir / ("c" + std::to_string(i) + ".qdx");
            WriteRandomCatalog(path, rng, entries);
            library->Add(path, {}, error);
        }
        catalogs = library->Catalogs(error);
        EXPECT_TRUE(Reindex(Folder(), catalogs).m_strError.empty());
    }
    std::string Folder() const { return library->Folder(); }
    std::string Index() const { return IndexFolder(library->Folder()); }
    std::string Manifest() const { return ManifestPath(Index()); }
    // Where the manifest's rows begin: after its head, whose length follows the magic.
    size_t RowsAt() const
    {
        return size_t(GetU64(reinterpret_cast<const unsigned char*>(ReadFileBytes(Manifest()).data()) + 8));
    }
    CLibrarySearchOutcome ExpectHitsOfTheFiles(std::u16string_view text) const
    {
        CLibrarySearchOutcome outcome;
        EXPECT_EQ(Search(catalogs, Folder(), text, true, true, true, &outcome), Reference(catalogs, text, true, true))
            << EncodeNativeName(std::u16string(text));
        EXPECT_TRUE(outcome.m_problems.empty());
        return outcome;
    }
};

// Texts whose keys (ASCII letters the names never hold, or one such letter beside theirs)
// are in no catalog, and texts the catalogs hold.
const std::u16string NO_CATALOG_HOLDS[] = {u"xyz", u"zqxjvkw", u"ab.x", u"日本q", u"*qqq*b"};
const std::u16string CATALOGS_HOLD[] = {u"ab.", u"日本", u"a*.é", u"é日本"};

}  // namespace

// With every part file gone, a text whose keys the summary rules out still answers from
// the index (no part is opened for it); a text the catalogs hold reads them from their files.
// Either way the hits are the files'.
TEST(IndexSummary, ACatalogItRulesOutAnswersWithoutItsPart)
{
    CSummaryLibrary s;
    for (const std::string& part : PartPaths(s.Index()))
        ASSERT_EQ(::unlink(part.c_str()), 0);
    for (const std::u16string& text : NO_CATALOG_HOLDS) {
        const CLibrarySearchOutcome outcome = s.ExpectHitsOfTheFiles(text);
        EXPECT_EQ(outcome.m_hits, 0);
        EXPECT_EQ(outcome.m_indexedCatalogs, 3) << EncodeNativeName(text);
        EXPECT_EQ(outcome.m_scannedCatalogs, 0) << EncodeNativeName(text);
    }
    for (const std::u16string& text : CATALOGS_HOLD) {
        const CLibrarySearchOutcome outcome = s.ExpectHitsOfTheFiles(text);
        EXPECT_GT(outcome.m_hits, 0) << EncodeNativeName(text);
        EXPECT_EQ(outcome.m_scannedCatalogs, 3) << EncodeNativeName(text);
    }
}

// Rows that do not add up (changed, moved, cut short) or a head that does not: nothing is
// ruled out by them (every hit is found), the index counts as not fresh, and the next update
// writes it anew.
TEST(IndexSummary, ASummaryThatDoesNotAddUpRulesNothingOut)
{
    using Damage = std::function<void(const CSummaryLibrary&)>;
    const std::vector<std::pair<const char*, Damage>> cases = {
        {"every row zeroed",
         [](auto& s) {
             std::string data = ReadFileBytes(s.Manifest());
             std::fill(data.begin() + ptrdiff_t(s.RowsAt()), data.end(), '\0');
             WriteFileBytes(s.Manifest(), data);
         }},
        {"rows moved by one row",
         [](auto& s) {
             std::string data = ReadFileBytes(s.Manifest());
             const size_t rowBytes = 8 * ((s.catalogs.size() + 63) / 64 + 1);
             std::string rows = data.substr(s.RowsAt());
             std::rotate(rows.begin(), rows.begin() + ptrdiff_t(rowBytes), rows.end());
             WriteFileBytes(s.Manifest(), data.substr(0, s.RowsAt()) + rows);
         }},
        {"rows cut short", [](auto& s) { ASSERT_EQ(::truncate(s.Manifest().c_str(), off_t(s.RowsAt() + 40)), 0); }},
        {"head changed",
         [](auto& s) {
             std::string data = ReadFileBytes(s.Manifest());
             data[s.RowsAt() / 2] ^= 0x55;
             WriteFileBytes(s.Manifest(), data);
         }},
    };
    for (const auto& [what, damage] : cases) {
        SCOPED_TRACE(what);
        CSummaryLibrary s;
        damage(s);
        for (const std::u16string& text : CATALOGS_HOLD)
            EXPECT_GT(s.ExpectHitsOfTheFiles(text).m_hits, 0);
        for (const std::u16string& text : NO_CATALOG_HOLDS)
            s.ExpectHitsOfTheFiles(text);
        EXPECT_FALSE(IsLibraryIndexFresh(s.Folder(), s.catalogs));
        EXPECT_GE(Reindex(s.Folder(), s.catalogs).m_rebuilt, 1);
        EXPECT_TRUE(IsLibraryIndexFresh(s.Folder(), s.catalogs));
        EXPECT_EQ(s.ExpectHitsOfTheFiles(u"zqxjvkw").m_indexedCatalogs, 3);
    }
}

// A manifest as the layout before the summary wrote it (its entries, their checksum, nothing
// after): its parts still answer; it counts as not fresh, and the next update keeps every
// part and adds the summary.
TEST(IndexSummary, AManifestWithoutASummaryIsReadAndGetsOne)
{
    CSummaryLibrary s;
    const std::string now = ReadFileBytes(s.Manifest());
    const size_t head = s.RowsAt();
    // The entries as they are, without the head's length and the summary's shift.
    std::string old = "QRNXMAN1" + now.substr(16, head - 16 - 16);
    std::string withSum = old;
    AppendU64(withSum, ContentHash(old.data(), old.size()));
    WriteFileBytes(s.Manifest(), withSum);
    CManifest manifest;
    ASSERT_TRUE(ReadManifest(s.Index(), manifest));
    EXPECT_EQ(manifest.m_entries.size(), 3u);
    EXPECT_FALSE(manifest.m_summary.MayHoldAll({1, 2, 3}).has_value());
    EXPECT_EQ(s.ExpectHitsOfTheFiles(u"zqxjvkw").m_indexedCatalogs, 3);
    EXPECT_EQ(s.ExpectHitsOfTheFiles(u"日本").m_indexedCatalogs, 3);
    EXPECT_FALSE(IsLibraryIndexFresh(s.Folder(), s.catalogs));
    const CIndexUpdateOutcome again = Reindex(s.Folder(), s.catalogs);
    EXPECT_EQ(again.m_kept, 3);
    EXPECT_EQ(again.m_rebuilt, 0);
    EXPECT_TRUE(IsLibraryIndexFresh(s.Folder(), s.catalogs));
    for (const std::string& part : PartPaths(s.Index()))
        ASSERT_EQ(::unlink(part.c_str()), 0);
    EXPECT_EQ(s.ExpectHitsOfTheFiles(u"zqxjvkw").m_indexedCatalogs, 3);
}

// The list as the refresh read it carries each file as it was looked at; a catalog file
// replaced after that look is read from the file (its part is never taken for it), whatever
// the search asks for.
TEST(IndexSummary, AFileReplacedAfterTheRefreshIsReadFromTheFile)
{
    CSummaryLibrary s;
    std::u16string error;
    const auto refresh = s.library->Refresh(error, CCatalogLibrary::RefreshLock::tryOnly);
    ASSERT_TRUE(refresh && refresh->m_list);
    std::vector<CLibraryCatalog> looked = *refresh->m_list;
    ASSERT_EQ(looked.size(), 3u);
    for (const CLibraryCatalog& c : looked) {
        CFileIdentity now;
        ASSERT_TRUE(c.m_looked && IdentityOfPath(c.m_strPath, now));
        EXPECT_EQ(*c.m_looked, now);
    }
    // Another tree of the same alphabet, put in the file's place.
    std::mt19937 rng(77);
    WriteRandomCatalog(s.dir / "other.qdx", rng, 1700);
    ASSERT_EQ(::rename((s.dir / "other.qdx").c_str(), looked[1].m_strPath.c_str()), 0);
    for (const std::u16string text : {u"*", u"a", u"日本", u"ab.", u"é?"}) {
        CLibrarySearchOutcome outcome;
        EXPECT_EQ(Search(looked, s.Folder(), text, true, true, true, &outcome), Reference(looked, text, true, true))
            << EncodeNativeName(std::u16string(text));
        EXPECT_EQ(outcome.m_scannedCatalogs, 1) << EncodeNativeName(std::u16string(text));
        EXPECT_EQ(outcome.m_indexedCatalogs, 2) << EncodeNativeName(std::u16string(text));
    }
}

// Each part is built by one thread: the update on the calling thread alone (no thread would
// start) and on every processor write the same bytes, parts and summary alike.
TEST(IndexSummary, PartsAreTheSameBytesBuiltOnOneThreadOrMany)
{
    CSummaryLibrary s(7, 900);
    auto written = [&] {
        std::map<int64_t, std::string> parts;
        CManifest manifest;
        EXPECT_TRUE(ReadManifest(s.Index(), manifest));
        for (const CManifestEntry& e : manifest.m_entries)
            parts[e.m_catalogId] = ReadFileBytes(s.Index() + "/" + e.m_strPartName);
        return std::make_pair(parts, ReadFileBytes(s.Manifest()).substr(s.RowsAt()));
    };
    g_libraryIndexTestOptions.m_nFailThreadStart = 1;
    const CIndexUpdateOutcome alone = Reindex(s.Folder(), s.catalogs, true);
    g_libraryIndexTestOptions.m_nFailThreadStart = 0;
    ASSERT_EQ(alone.m_rebuilt, 7);
    const auto byOne = written();
    ASSERT_EQ(Reindex(s.Folder(), s.catalogs, true).m_rebuilt, 7);
    const auto byMany = written();
    EXPECT_EQ(byOne.first.size(), 7u);
    EXPECT_TRUE(byOne.first == byMany.first);
    EXPECT_TRUE(byOne.second == byMany.second);
}
