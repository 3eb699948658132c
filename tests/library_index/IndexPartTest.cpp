// A written part's lists against its own blocks: every key of the names in a block lists
// that block, and no key lists a block whose names do not hold it. The search tests see a
// block missing from a list (a hit lost) but not one too many (only a slower search).
#include "IndexManifest.h"
#include "IndexPart.h"
#include "LibraryFixture.h"
#include "NameTrigrams.h"

#include <map>

using namespace libraryfixture;
using testtree::CTempFolder;

namespace {

// Each key of the part's names, with the blocks holding it, read back from the blocks.
std::map<uint32_t, std::vector<uint32_t>> KeysOfBlocks(const CIndexPart& part)
{
    std::map<uint32_t, std::vector<uint32_t>> keys;
    CPartBlock block;
    std::vector<uint32_t> found;
    std::string bytes;
    for (uint32_t b = 0; b < part.BlockCount(); ++b) {
        EXPECT_TRUE(part.ReadBlock(b, block));
        found.clear();
        for (size_t i = 0; i < block.m_entries.size(); ++i) {
            bytes.clear();
            AppendUnitBytes(block.Name(i), bytes);
            AppendTrigrams(bytes, found);
            AppendUnitTrigrams(block.Name(i), found);
        }
        for (const uint32_t key : found) {
            std::vector<uint32_t>& blocks = keys[key];
            if (blocks.empty() || blocks.back() != b)
                blocks.push_back(b);
        }
    }
    return keys;
}

}  // namespace

// Parts of many ranges of 64 blocks: names from a wide alphabet (far more distinct keys than
// the writer's key table first has room for, each in few blocks: lists of gaps) and from a
// narrow one (keys in most blocks: bitmaps), and parts of one block and of none.
TEST(IndexPart, EveryKeyListsExactlyTheBlocksHoldingIt)
{
    std::u16string wide;
    for (char16_t u = u'0'; u <= u'z'; ++u)
        wide += u;
    for (char16_t u = 0x4E00; u < 0x4E60; ++u)
        wide += u;
    const struct {
        std::u16string_view alphabet;
        int entries;
    } cases[] = {{wide, 40000}, {ALPHABET, 40000}, {ALPHABET, 3}, {ALPHABET, 0}};
    CTempFolder dir;
    std::mt19937 rng(31);
    std::u16string error;
    auto library = CCatalogLibrary::Open(dir / "lib", error);
    ASSERT_TRUE(library);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string path = dir / ("c" + std::to_string(i) + ".qdx");
        if (cases[i].entries == 0)
            testtree::WriteBytes(path, "");
        else
            WriteRandomCatalog(path, rng, cases[i].entries, cases[i].alphabet);
        ASSERT_TRUE(library->Add(path, {}, error));
    }
    const std::vector<CLibraryCatalog> catalogs = library->Catalogs(error);
    ASSERT_EQ(Reindex(library->Folder(), catalogs).m_rebuilt, int(std::size(cases)));
    const std::string indexFolder = IndexFolder(library->Folder());
    CManifest manifest;
    ASSERT_TRUE(ReadManifest(indexFolder, manifest));
    bool bitmaps = false;
    for (const CLibraryCatalog& catalog : catalogs) {
        CIndexPart part;
        ASSERT_TRUE(part.Open(indexFolder + "/" + manifest.Find(catalog.m_id)->m_strPartName, catalog.m_id));
        const std::map<uint32_t, std::vector<uint32_t>> expected = KeysOfBlocks(part);
        std::vector<uint32_t> blocks;
        for (const auto& [key, holding] : expected) {
            ASSERT_TRUE(part.CandidateBlocks({key}, blocks));
            EXPECT_EQ(blocks, holding) << "key " << key;
            bitmaps = bitmaps || holding.size() * 8 > part.BlockCount();
        }
        // Keys no name holds: an ASCII trigram of letters left out, and a unit one.
        ASSERT_TRUE(part.CandidateBlocks({TrigramKey("~~~")}, blocks));
        EXPECT_TRUE(blocks.empty());
        ASSERT_TRUE(part.CandidateBlocks(RequiredTrigrams(u"\u3042\u3044\u3046"), blocks));
        EXPECT_TRUE(blocks.empty());
        if (catalog.m_fileCount > 10000) {
            EXPECT_GT(part.BlockCount(), 64u);
        }
    }
    EXPECT_TRUE(bitmaps);
}
