// libFuzzer target for the reader of the name index's parts: the bytes, with the header's
// size and checksums made to agree (PartRepair.h), become a part file that CIndexPart opens
// as a search does; then its lists and blocks are read. A part is a cache the search trusts
// only after those checksums, but its reader must still never read outside the file, crash
// or hang, whatever the bytes behind a good header say.
//
// Beyond "did not crash", every run checks what the reader promises:
// - an opened part's body matches the header's checksum, and its block count fits its entry
//   count;
// - a block read whole holds the header's number of entries for it, each with its parent at
//   or before it and its name inside the block's names, and the names written again are
//   the block's bytes of names;
// - a block read with a needle taken from one of its own names is never passed over (a
//   wrong skip would lose hits), and yields the same entries as the whole read;
// - candidate blocks are ascending and inside the part; the block after the last is refused.

#include "FuzzSupport.h"
#include "IndexPart.h"
#include "LittleEndian.h"
#include "NameTrigrams.h"
#include "PartRepair.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Blocks read per input: enough for every seed, few enough that a part claiming large
// blocks cannot make one input take seconds.
constexpr uint32_t MAX_BLOCKS_READ = 64;

[[noreturn]] void Finding(const char* what) { FuzzFinding("index part reader", what); }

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

void CheckBlock(const CIndexPart& part, uint32_t b, CPartBlock& block, CPartBlock& again)
{
    if (!part.ReadBlock(b, block))
        return;
    const uint64_t first = uint64_t(b) * BLOCK_ENTRIES;
    CHECK(block.m_entries.size() == std::min<uint64_t>(BLOCK_ENTRIES, part.EntryCount() - first));
    std::string written;
    for (size_t i = 0; i < block.m_entries.size(); ++i) {
        const CPartEntry& e = block.m_entries[i];
        CHECK(e.m_parent <= first + i);
        CHECK(uint64_t(e.m_nameOffset) + e.m_nameLength <= block.m_names.size());
        AppendUnitBytes(block.Name(i), written);
    }
    // The names, written again, are the block's bytes of names (its tail): a name read from
    // other bytes than its own writing could lack a needle its bytes were searched for.
    CHECK(written.size() <= block.m_raw.size());
    CHECK(block.m_raw.compare(block.m_raw.size() - written.size(), written.size(), written) == 0);
    if (block.m_entries.empty())
        return;
    // The middle of one name as a needle, and its keys for the lists.
    const std::u16string_view name = block.Name(b % block.m_entries.size());
    const std::u16string_view run = name.substr(name.size() / 3, 4);
    std::string needle;
    AppendUnitBytes(run, needle);
    bool skipped = true;
    CHECK(part.ReadBlock(b, again, needle, &skipped));
    CHECK(!skipped || run.empty());
    if (!skipped) {
        CHECK(again.m_entries.size() == block.m_entries.size());
        CHECK(again.m_names == block.m_names);
    }
    CheckCandidates(part, run);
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
        if (part.Open(path, catalogId)) {
            CHECK(part.VerifyBody());
            CHECK(part.BlockCount() == (part.EntryCount() + BLOCK_ENTRIES - 1) / BLOCK_ENTRIES);
            CPartBlock block, again;
            for (uint32_t b = 0; b < std::min(part.BlockCount(), MAX_BLOCKS_READ); ++b)
                CheckBlock(part, b, block, again);
            CHECK(!part.ReadBlock(part.BlockCount(), block));
            for (const std::u16string_view pattern : {u"abc", u"*.jpg", u"写真*2023", u"0001"})
                CheckCandidates(part, pattern);
            part.ReleaseBlocksBefore(part.BlockCount() / 2);
        }
    }
    return 0;
}
