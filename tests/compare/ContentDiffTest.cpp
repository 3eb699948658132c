// Other content: a file whose size and write time agree on both sides but whose hashes do
// not. The tree's files are matched to their hashes by the catalog's order of file records
// (a folder's files after everything below its subfolders), which a tree walked in any other
// order would get wrong; hashes of another tree are not used at all.
#include "CatalogDiff.h"
#include "CatalogReader.h"
#include "DiffExport.h"
#include "DiffText.h"
#include "FolderInfo.h"
#include "TestTree.h"

#include <gtest/gtest.h>

using namespace testtree;

namespace {
constexpr uint64_t TIME = 132000000000000000ull;

CContentHashes::Hash HashOf(uint8_t seed)
{
    CContentHashes::Hash hash{};
    hash.fill(seed);
    return hash;
}

// \top.txt, \A\a1.txt, \A\a2.txt, \A\B\b.txt: in the catalog's order b.txt, a1.txt, a2.txt,
// top.txt. Every file hashed with the seed it is given.
CContentHashes Hashes(std::initializer_list<uint8_t> seeds)
{
    CContentHashes hashes;
    for (const uint8_t seed : seeds) {
        hashes.m_states.push_back(seed ? HashState::hashed : HashState::unreadable);
        if (seed)
            hashes.m_hashes.push_back(HashOf(seed));
    }
    return hashes;
}

class ContentDiff : public ::testing::Test {
protected:
    void SetUp() override
    {
        CTestTree t;
        t.AddFile(t.Root(), u"top.txt", 3, TIME);
        CFolderInfo& a = t.AddFolder(t.Root(), u"A");
        t.AddFile(a, u"a1.txt", 4, TIME);
        t.AddFile(a, u"a2.txt", 5, TIME);
        t.AddFile(t.AddFolder(a, u"B"), u"b.txt", 6, TIME);
        t.Store(m_catalog);
        m_load = LoadCatalog(m_catalog);
        ASSERT_EQ(m_load.m_status, LoadStatus::loaded);
    }

    std::vector<std::u16string> Lines(const CContentHashes& tree, const CContentHashes& catalog)
    {
        const CDiffContents contents{&tree, &catalog};
        const CDiffResult diff =
            DiffTreeWithCatalog(m_load.m_pRoot.get(), TreeSide::newSide, m_catalog, {}, nullptr, nullptr, &contents);
        EXPECT_EQ(diff.m_status, LoadStatus::loaded);
        std::vector<std::u16string> lines;
        for (const CDiffEntry& e : diff.m_entries)
            lines.push_back(DiffTableLine(e).substr(0, 1 + 1 + e.path.size()));
        return lines;
    }

    CTempDir m_dir;
    const std::string m_catalog = m_dir / "c.qdx";
    CCatalogLoad m_load;
};
}  // namespace

TEST_F(ContentDiff, OnlyFilesWithTwoOtherHashesDiffer)
{
    const CContentHashes saved = Hashes({1, 2, 3, 4});
    struct {
        CContentHashes live;
        std::vector<std::u16string> lines;
    } cases[] = {
        {Hashes({1, 2, 3, 4}), {}},
        {Hashes({1, 9, 3, 4}), {u"!\t\\A\\a1.txt"}},
        {Hashes({9, 2, 3, 8}), {u"!\t\\A\\B\\b.txt", u"!\t\\top.txt"}},
        {Hashes({0, 2, 0, 4}), {}},  // a file without a hash is not known to differ
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lines(c.live, saved), c.lines);
    // A saved file without a hash neither.
    EXPECT_EQ(Lines(Hashes({9, 9, 9, 9}), Hashes({0, 0, 0, 0})), std::vector<std::u16string>{});
}

TEST_F(ContentDiff, HashesOfAnotherTreeAreNotUsed)
{
    EXPECT_EQ(Lines(Hashes({9, 9, 9, 9}), Hashes({1, 2, 3})), std::vector<std::u16string>{});
    EXPECT_EQ(Lines(Hashes({9, 9, 9, 9}), Hashes({1, 2, 3, 4, 5})), std::vector<std::u16string>{});
}

TEST_F(ContentDiff, TheExportWritesTheKindsSymbol)
{
    CDiffEntry entry;
    entry.kind = DiffKind::content;
    entry.path = u"\\A\\a1.txt";
    entry.before.size = entry.after.size = 4;
    const std::string out = m_dir / "diff.txt";
    ASSERT_EQ(ExportDiffListToFile(out, {entry}, ExportEncoding::ansi).m_bSucceeded, true);
    EXPECT_EQ(ReadFileBytes(out).substr(0, 16), std::string("!\t\\A\\a1.txt\t4\t4\t"));
}
