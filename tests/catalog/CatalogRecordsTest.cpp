// Records read one at a time where a streaming read found them, as the library's search
// reads them: in the search's order (forward through the folders, jumping ahead to each
// folder's files), backwards and at random, across the reader's windows; and a file cut
// short after it was opened fails the reads past its end instead of crashing.
#include "ArchiveException.h"
#include "CatalogRecords.h"
#include "CatalogStream.h"
#include "SyntheticTree.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

struct CSeen {
    uint64_t at;
    std::u16string name;
    uint64_t size;
    bool operator==(const CSeen&) const = default;
};

class CCollect final : public CCatalogEvents {
public:
    void EnterFolder(const CStreamEntry& e, int64_t, int64_t) override
    {
        m_seen.push_back({e.at, std::u16string(e.name), e.size});
    }
    void File(const CStreamEntry& e) override { m_seen.push_back({e.at, std::u16string(e.name), e.size}); }
    void LeaveFolder() override {}
    std::vector<CSeen> m_seen;
};

}  // namespace

TEST(CatalogRecords, RecordsReadWhereTheStreamFoundThem)
{
    CTempDir dir;
    const std::string path = dir / "c.qdx";
    CTreeShape shape;
    shape.m_entries = 30000;  // about 3 MB: the windows move and grow many times
    shape.m_names = NameStyle::varied;
    WriteSyntheticCatalog(path, shape);

    CCollect fileOrder, listOrder;
    ASSERT_EQ(StreamCatalog(path, fileOrder).m_status, LoadStatus::loaded);
    ASSERT_EQ(StreamCatalogInListOrder(path, listOrder).m_status, LoadStatus::loaded);
    // Both readers say the same place for each record.
    std::vector<CSeen> sorted = fileOrder.m_seen, listed = listOrder.m_seen;
    auto byPlace = [](const CSeen& a, const CSeen& b) { return a.at < b.at; };
    std::sort(sorted.begin(), sorted.end(), byPlace);
    std::sort(listed.begin(), listed.end(), byPlace);
    ASSERT_EQ(sorted, listed);

    std::vector<CSeen> shuffled = fileOrder.m_seen;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
    std::vector<CSeen> backwards(listOrder.m_seen.rbegin(), listOrder.m_seen.rend());
    for (const auto* order : {&listOrder.m_seen, &backwards, &shuffled}) {
        CCatalogRecords records;
        ASSERT_TRUE(records.Open(path));
        for (const CSeen& seen : *order) {
            const CStreamEntry e = records.Record(seen.at);
            ASSERT_EQ((CSeen{e.at, std::u16string(e.name), e.size}), seen);
        }
    }
    // In the file's order each record ends where the next one begins, but for the counts
    // between them (four or eight bytes each).
    CCatalogRecords records;
    ASSERT_TRUE(records.Open(path));
    for (size_t i = 0; i + 1 < sorted.size(); ++i) {
        uint64_t next = 0;
        records.Record(sorted[i].at, &next);
        ASSERT_LE(next, sorted[i + 1].at);
        ASSERT_EQ((sorted[i + 1].at - next) % 4, 0u) << i;
    }
}

TEST(CatalogRecords, AFileCutShortFailsTheReadsPastItsEnd)
{
    CTempDir dir;
    const std::string path = dir / "c.qdx";
    CTreeShape shape;
    shape.m_entries = 5000;
    WriteSyntheticCatalog(path, shape);
    CCollect seen;
    ASSERT_EQ(StreamCatalog(path, seen).m_status, LoadStatus::loaded);
    const uint64_t cut = seen.m_seen[seen.m_seen.size() / 2].at + 10;

    CCatalogRecords records;
    ASSERT_TRUE(records.Open(path));
    ASSERT_EQ(::truncate(path.c_str(), off_t(cut)), 0);
    size_t read = 0, refused = 0;
    for (const CSeen& s : seen.m_seen) {
        try {
            EXPECT_EQ(std::u16string(records.Record(s.at).name), s.name);
            EXPECT_LT(s.at, cut);
            ++read;
        } catch (const CArchiveException&) {
            EXPECT_GE(s.at + 44, cut);  // no record that lay whole before the cut is refused
            ++refused;
        }
    }
    EXPECT_GT(read, 0u);
    EXPECT_GT(refused, 0u);
    EXPECT_THROW(records.Count(cut), CArchiveException);
}
