// libFuzzer target for the reader of the name index's parts: the bytes, with the header's
// size and checksums made to agree (PartRepair.h), become a part file that CIndexPart opens
// as a search does; its lists are read, and its blocks' records and folders' paths from the
// seed catalog its header's id names (IndexSeedCatalogs.h). A part is a cache the search
// trusts only after those checksums, but its reader must still never read outside the part
// or the catalog, crash or hang, whatever the bytes behind a good header say.
//
// Beyond "did not crash", every run checks what the reader promises:
// - an opened part's body matches the header's checksum, and its block count fits its entry
//   count;
// - a block that reads holds the header's number of entries for it, each with its name
//   inside the block's names, and its folder has a path, which starts at the top folder;
// - candidate blocks are ascending and inside the part, also for the queries of expressions
//   and of extensions; the block after the last is refused;
// - a block's summary spans no more than there is: a least value above the greatest only in
//   the summary of a block without files, which rules it out for a size.

#include "CatalogRecords.h"
#include "FuzzSupport.h"
#include "IndexPart.h"
#include "IndexSeedCatalogs.h"
#include "LittleEndian.h"
#include "NameTrigrams.h"
#include "PartRepair.h"
#include "TempDir.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Blocks read per input: enough for every seed, few enough that one input cannot take long.
constexpr uint32_t MAX_BLOCKS_READ = 64;

[[noreturn]] void Finding(const char* what) { FuzzFinding("index part reader", what); }

// The seed catalogs, written once per fuzzing process.
const std::string& SeedCatalog(int64_t catalogId)
{
    static const auto written = [] {
        auto dir = std::make_unique<CTempDir>();
        std::vector<std::string> paths;
        for (const CIndexSeedCatalog& seed : INDEX_SEED_CATALOGS) {
            paths.push_back(*dir / (std::string(seed.name) + ".qdx"));
            WriteSyntheticCatalog(paths.back(), IndexSeedShape(seed));
        }
        return std::make_pair(std::move(dir), std::move(paths));
    }();
    return written.second[IndexSeedCatalogOf(catalogId)];
}

void CheckCandidates(const CIndexPart& part, std::u16string_view pattern)
{
    const std::vector<uint32_t> keys = RequiredTrigrams(pattern);
    if (keys.empty())
        return;
    std::vector<uint32_t> blocks;
    if (!part.CandidateBlocks(keys, blocks))
        return;  // a list that does not add up: the search falls back to the catalog
    for (size_t i = 0; i < blocks.size(); ++i) {
        CHECK(blocks[i] < part.BlockCount());
        CHECK(i == 0 || blocks[i - 1] < blocks[i]);
    }
}

std::u16string Itself(char16_t u) { return std::u16string(1, u); }

void CheckQuery(const CIndexPart& part, const CKeyQuery& query)
{
    std::vector<uint32_t> blocks;
    bool every = false;
    if (!part.CandidateBlocks(query, blocks, every))
        return;
    CHECK(!every || blocks.empty());
    for (size_t i = 0; i < blocks.size(); ++i) {
        CHECK(blocks[i] < part.BlockCount());
        CHECK(i == 0 || blocks[i - 1] < blocks[i]);
    }
}

void CheckSummary(const CIndexPart& part, uint32_t b)
{
    const CBlockSummary s = part.Summary(b);
    CHECK(s.m_minWriteTime <= s.m_maxWriteTime);
    CHECK(s.m_minFileSize <= s.m_maxFileSize || (s.m_minFileSize == UINT64_MAX && s.m_maxFileSize == 0));
}

void CheckBlock(const CIndexPart& part, uint32_t b, CCatalogRecords& records, CPartBlock& block)
{
    if (!part.ReadBlock(b, records, block))
        return;
    const uint64_t first = uint64_t(b) * BLOCK_ENTRIES;
    CHECK(block.m_entries.size() == std::min<uint64_t>(BLOCK_ENTRIES, part.EntryCount() - first));
    std::u16string path;
    for (size_t i = 0; i < block.m_entries.size(); ++i) {
        const CPartEntry& e = block.m_entries[i];
        CHECK(uint64_t(e.m_nameOffset) + e.m_nameLength <= block.m_names.size());
        if (i == 0 || e.m_folder != block.m_entries[i - 1].m_folder) {
            if (part.FolderPath(e.m_folder, records, path))
                CHECK(!path.empty() && path.front() == u'\\' && path.back() == u'\\');
        }
    }
    if (!block.m_entries.empty()) {
        const std::u16string_view name = block.Name(b % block.m_entries.size());
        CheckCandidates(part, name.substr(name.size() / 3, 4));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < PART_HEADER_BYTES)
        return 0;
    std::vector<unsigned char> bytes(data, data + size);
    RepairPartHeader(bytes.data(), bytes.size());
    const int64_t catalogId = int64_t(GetU64(bytes.data() + 16));  // the header's, so that Open takes it

    const CFuzzInputFile file("index part reader", bytes.data(), bytes.size());
    const std::string path = file.Path();
    {
        CIndexPart part;
        CCatalogRecords records;
        if (part.Open(path, catalogId)) {
            CHECK(records.Open(SeedCatalog(catalogId)));
            CHECK(part.VerifyBody());
            CHECK(part.BlockCount() == (part.EntryCount() + BLOCK_ENTRIES - 1) / BLOCK_ENTRIES);
            CPartBlock block;
            for (uint32_t b = 0; b < std::min(part.BlockCount(), MAX_BLOCKS_READ); ++b)
                CheckBlock(part, b, records, block);
            CHECK(!part.ReadBlock(part.BlockCount(), records, block));
            for (const std::u16string_view pattern : {u"abc", u"*.jpg", u"写真*2023", u"0001"})
                CheckCandidates(part, pattern);
            for (uint32_t b = 0; b < std::min(part.BlockCount(), MAX_BLOCKS_READ); ++b)
                CheckSummary(part, b);
            CheckQuery(part, RegexQuery(u"(?:写真|しゃしん|file)_\\d+\\.(jpg|png)$", Itself));
            CheckQuery(part, ExtensionQuery({u"jpg", u"tar.gz"}, [](char16_t u) {
                           return u >= 'a' && u <= 'z' ? std::u16string{u, char16_t(u - 32)} : Itself(u);
                       }));
        }
    }
    return 0;
}
