// A written part's lists against its own blocks: every key of the names in a block lists
// that block, and no key lists a block whose names do not hold it. The search tests see a
// block missing from a list (a hit lost) but not one too many (only a slower search).
#include "CatalogRecords.h"
#include "ContentHash.h"
#include "IndexManifest.h"
#include "IndexPart.h"
#include "LibraryFixture.h"
#include "LittleEndian.h"
#include "NameTrigrams.h"

#include <map>

using namespace libraryfixture;

namespace {

// Each key of the part's names, with the blocks holding it, read back from the blocks.
std::map<uint32_t, std::vector<uint32_t>> KeysOfBlocks(const CIndexPart& part, const std::string& catalogPath)
{
    std::map<uint32_t, std::vector<uint32_t>> keys;
    CCatalogRecords records;
    EXPECT_TRUE(records.Open(catalogPath));
    CPartBlock block;
    std::vector<uint32_t> found;
    std::string bytes;
    for (uint32_t b = 0; b < part.BlockCount(); ++b) {
        EXPECT_TRUE(part.ReadBlock(b, records, block));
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

unsigned char* At(std::string& bytes, size_t at) { return reinterpret_cast<unsigned char*>(bytes.data()) + at; }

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
    CTempDir dir;
    std::mt19937 rng(31);
    std::u16string error;
    auto library = CCatalogLibrary::Open(dir / "lib", error);
    ASSERT_TRUE(library);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string path = dir / ("c" + std::to_string(i) + ".qdx");
        if (cases[i].entries == 0)
            WriteFileBytes(path, "");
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
        const std::map<uint32_t, std::vector<uint32_t>> expected = KeysOfBlocks(part, catalog.m_strPath);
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

// A list of blocks whose gap is so large that adding it wraps around: the block numbers
// would fall back and repeat, which the intersection of lists does not expect. The part
// must be refused like any other list that does not add up, even behind good checksums.
TEST(IndexPart, AListWhoseGapWrapsAroundIsRefused)
{
    CTempDir dir;
    std::mt19937 rng(5);
    std::u16string error;
    auto library = CCatalogLibrary::Open(dir / "lib", error);
    ASSERT_TRUE(library);
    // Enough blocks (over 80) for a bitmap list of 11 bytes or more.
    WriteRandomCatalog(dir / "c.qdx", rng, 45000);
    ASSERT_TRUE(library->Add(dir / "c.qdx", {}, error));
    const std::vector<CLibraryCatalog> catalogs = library->Catalogs(error);
    ASSERT_EQ(Reindex(library->Folder(), catalogs).m_rebuilt, 1);
    CManifest manifest;
    ASSERT_TRUE(ReadManifest(IndexFolder(library->Folder()), manifest));
    const std::string path = IndexFolder(library->Folder()) + "/" + manifest.Find(catalogs[0].m_id)->m_strPartName;

    // The header's fields, in the order IndexPart.cpp writes them: the key count at 40,
    // where the lists begin at 56 and their size at 64, the body's checksum at 96, the
    // header's at 120.
    std::string bytes = ReadFileBytes(path);
    const uint64_t keys = GetU64(At(bytes, 40)), listsAt = GetU64(At(bytes, 56)), listsSize = GetU64(At(bytes, 64));
    constexpr uint32_t DENSE = 1u << KEY_BITS;
    uint32_t patched = 0;
    bool found = false;
    for (uint64_t k = 0; k < keys && !found; ++k) {
        const uint32_t key = GetU32(At(bytes, 128 + 4 * k));
        const uint64_t begin = GetU32(At(bytes, 128 + 4 * keys + 4 * k));
        const uint64_t end = k + 1 < keys ? GetU32(At(bytes, 128 + 4 * keys + 4 * (k + 1))) : listsSize;
        if (!(key & DENSE) || end - begin < 11)
            continue;
        // Made a list of gaps: block 0, then a gap of 2^64 - 1 (which wraps back to block
        // 0), then gaps of 0 (blocks 1, 2, ...).
        PutU32(At(bytes, 128 + 4 * k), key & ~DENSE);
        std::string list(size_t(end - begin), '\0');
        list.replace(1, 10, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01");
        bytes.replace(size_t(listsAt + begin), list.size(), list);
        patched = key & ~DENSE;
        found = true;
    }
    ASSERT_TRUE(found);
    PutU64(At(bytes, 96), ContentHash(bytes.data() + 128, bytes.size() - 128));
    PutU64(At(bytes, 120), ContentHash(bytes.data(), 120));
    WriteFileBytes(path, bytes);

    CIndexPart part;
    ASSERT_TRUE(part.Open(path, catalogs[0].m_id));
    ASSERT_TRUE(part.VerifyBody());
    std::vector<uint32_t> blocks;
    EXPECT_FALSE(part.CandidateBlocks({patched}, blocks)) << testing::PrintToString(blocks);
}
