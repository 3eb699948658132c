// The document keeps what a loaded catalog holds after its tree: its volume facts and where
// its hashes lie, not the hashes; a damaged block loads the tree and warns once, after it is
// shown; the extras go with the tree.

#include "Archive.h"
#include "FakeHost.h"
#include "QuorrinDoc.h"
#include "TestTree.h"
#include "ViewerIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

using namespace testtree;
using namespace std::chrono_literals;

namespace {

// The example catalog (a folder A, a file a.txt), with a block after it when extras are given;
// damaged: one byte of the block changed.
void WriteCatalog(const std::string& path, const CCatalogExtras* extras, bool damaged = false)
{
    CTestTree t;
    t.AddFolder(t.Root(), u"A");
    t.AddFile(t.Root(), u"a.txt", 5);
    t.Store(path);
    if (!extras)
        return;
    const std::string tree = ReadFileBytes(path);
    std::vector<uint8_t> bytes;
    {
        CArchive ar(bytes);
        ar.WriteBytes({reinterpret_cast<const uint8_t*>(tree.data()), tree.size()});
        WriteExtensionBlock(ar, *extras);
        ar.Flush();
    }
    if (damaged)
        bytes[bytes.size() - 30] ^= 0x40;
    WriteFileBytes(path, std::string(bytes.begin(), bytes.end()));
}

CCatalogExtras Extras()
{
    CCatalogExtras extras;
    extras.m_facts.emplace().Set(std::string(VOLUME_LABEL), "Photos");
    extras.m_hashes.emplace().m_states = {HashState::hashed};
    extras.m_hashes->m_hashes.push_back({1, 2, 3});
    return extras;
}

struct DocumentExtras : testing::Test {
    CTempDir dir;
    CFakeHost host;
    CQuorrinDoc doc{host};
    void SetUp() override { doc.SetTestOptions({.m_loadPause = 1ms}); }
    void Load(const std::string& path)
    {
        host.Clear();
        ASSERT_TRUE(doc.OnOpenDocument(path));
        ASSERT_TRUE(host.PumpUntilFinished(doc));
        ASSERT_EQ(doc.GetState(), CQuorrinDoc::State::ready);
    }
    size_t Warnings()
    {
        const auto events = host.Events();
        return size_t(std::count(events.begin(), events.end(), "warning"));
    }
};

}  // namespace

TEST_F(DocumentExtras, KeepsTheFactsAndWhereTheHashesLie)
{
    const CCatalogExtras extras = Extras();
    WriteCatalog(dir / "facts.qdx", &extras);
    Load(dir / "facts.qdx");
    ASSERT_TRUE(doc.m_catalogExtras.m_facts);
    EXPECT_EQ(doc.m_catalogExtras.m_facts->Get(VOLUME_LABEL), std::optional<std::string_view>("Photos"));
    EXPECT_FALSE(doc.m_catalogExtras.m_hashes) << "the hashes are not held by the document";
    ASSERT_TRUE(doc.m_hashCoverage);
    EXPECT_EQ(doc.m_hashCoverage->m_nHashed, 1u);
    EXPECT_EQ(doc.m_hashCoverage->m_nAt, 220u + 32 + 16 + 4 + 2 + 5 + 4 + 6 + 8);
    EXPECT_EQ(Warnings(), 0u);
    EXPECT_TRUE(host.Reports().empty());

    // A catalog without a block: the earlier one's extras went with its tree.
    WriteCatalog(dir / "bare.qdx", nullptr);
    Load(dir / "bare.qdx");
    EXPECT_FALSE(doc.m_catalogExtras.m_facts);
    EXPECT_FALSE(doc.m_hashCoverage);
    EXPECT_EQ(Warnings(), 0u);
    Load(dir / "facts.qdx");
    ASSERT_TRUE(doc.m_catalogExtras.m_facts);
    doc.DeleteContents();
    EXPECT_FALSE(doc.m_catalogExtras.m_facts);
    EXPECT_FALSE(doc.m_hashCoverage);
}

// The tree of a catalog with a damaged block is shown, then the warning comes, once; no
// fact of the block is kept.
TEST_F(DocumentExtras, DamagedBlockWarnsOnceAfterTheTreeIsShown)
{
    const CCatalogExtras extras = Extras();
    WriteCatalog(dir / "damaged.qdx", &extras, true);
    Load(dir / "damaged.qdx");
    ASSERT_TRUE(doc.m_pRootFolder);
    EXPECT_EQ(doc.m_pRootFolder->m_files.size(), 1u);
    EXPECT_FALSE(doc.m_catalogExtras.m_facts);
    EXPECT_FALSE(doc.m_hashCoverage);
    const auto events = host.Events();
    ASSERT_EQ(Warnings(), 1u);
    EXPECT_EQ(events.back(), "warning") << "the warning comes after the tree is shown";
    EXPECT_EQ(host.Reports(),
              std::vector<std::u16string>{u"拡張ブロックが壊れているため、ボリューム情報とハッシュは使いません。"});
    EXPECT_NE(std::find(events.begin(), events.end(), "status " + std::to_string(AFX_IDS_IDLEMESSAGE)), events.end());
}
