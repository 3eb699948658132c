// libFuzzer target for the extension block's decoder, from the end as the library and qdx
// read it, and after a tree as the tree's readers read it. The input is the whole file;
// its first 16 bytes stand for a catalog's header (the tree is not read here: the catalog
// targets read blocks after real trees). Each input is read as it is, then repaired: the
// trailer, the header and every section's length and checksum made to agree, so that
// mutations reach the sections' contents instead of all ending at a checksum. Real damage
// cannot do this; the checksums are what turns it away.
//
// Every run checks, beyond "did not crash":
// - no allocation sized by an unchecked count: the largest block and the peak growth of
//   live heap stay within a constant plus a small multiple of the input's size;
// - an intact block read from the end reads the same after the tree it names, with the
//   hash section's count of files; its coverage counts its states, and one hash is kept
//   per hashed state;
// - the facts alone are those of a whole read;
// - the extras written again by the writer read back the same.

#include "Archive.h"
#include "ExtensionBlock.h"
#include "FuzzSupport.h"
#include "LittleEndian.h"

#include <xxhash.h>

#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <vector>

namespace {
constexpr size_t FIXED_ALLOWANCE = 1 << 20;
constexpr size_t MAX_BLOCK_PER_INPUT_BYTE = 4;
constexpr size_t MAX_GROWTH_PER_INPUT_BYTE = 8;

[[noreturn]] void Finding(const char* what) { FuzzFinding("extension block", what); }

bool g_bWatching = false;
int64_t g_nLive = 0, g_nPeak = 0;
size_t g_nLargest = 0;

void OnMalloc(const volatile void*, size_t size)
{
    if (!g_bWatching)
        return;
    g_nLargest = std::max(g_nLargest, size);
    g_nLive += int64_t(size);
    g_nPeak = std::max(g_nPeak, g_nLive);
}

void OnFree(const volatile void* p)
{
    if (g_bWatching && p)
        g_nLive -= int64_t(__sanitizer_get_allocated_size(const_cast<const void*>(p)));
}

// The input with its block's lengths and checksums made to agree (docs/FORMAT.md's layout:
// a 32-byte header whose last 8 bytes sum the 24 before them, sections of a 16-byte head,
// contents and an 8-byte checksum, a 16-byte trailer). Too short for a block: unchanged.
std::vector<uint8_t> Repaired(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    constexpr size_t START = 16;
    if (size < START + BLOCK_HEADER_BYTES + BLOCK_TRAILER_BYTES)
        return bytes;
    uint8_t* p = bytes.data();
    const size_t end = size - BLOCK_TRAILER_BYTES;
    std::memcpy(p + START, "QDXEXT\r\n", 8);
    PutU64(p + START + 16, START);
    PutU64(p + START + 24, XXH3_64bits(p + START, 24));
    size_t at = START + BLOCK_HEADER_BYTES;
    while (end - at >= SECTION_HEAD_BYTES + SECTION_CHECKSUM_BYTES) {
        const uint64_t room = end - at - SECTION_HEAD_BYTES - SECTION_CHECKSUM_BYTES;
        const uint64_t length = std::min<uint64_t>(GetU64(p + at + 8), room);
        PutU64(p + at + 8, length);
        const size_t summed = SECTION_HEAD_BYTES + size_t(length);
        PutU64(p + at + summed, XXH3_64bits(p + at, summed));
        at += summed + SECTION_CHECKSUM_BYTES;
    }
    PutU64(p + end, size - START);
    std::memcpy(p + end + 8, "QDXEND\r\n", 8);
    return bytes;
}

bool SameFacts(const std::optional<CVolumeFacts>& a, const std::optional<CVolumeFacts>& b)
{
    return a.has_value() == b.has_value() && (!a || a->m_fields == b->m_fields);
}

bool SameHashes(const std::optional<CContentHashes>& a, const std::optional<CContentHashes>& b)
{
    return a.has_value() == b.has_value() &&
           (!a || (a->m_algorithm == b->m_algorithm && a->m_states == b->m_states && a->m_hashes == b->m_hashes));
}

void CheckIntact(const CBlockContents& block, CBlockSource& source, const uint8_t* data, size_t size)
{
    const uint64_t start = *TreeEndBeforeBlock(source);
    const uint64_t files = block.m_coverage ? block.m_coverage->m_nFiles : 0;
    const CBlockContents after = ReadExtensionBlock(source, start, files, ExtrasWanted::hashes);
    CHECK(after.m_verdict == BlockVerdict::intact);
    CHECK(SameFacts(after.m_extras.m_facts, block.m_extras.m_facts));
    CHECK(SameHashes(after.m_extras.m_hashes, block.m_extras.m_hashes));
    if (const auto& c = block.m_coverage) {
        const CContentHashes& hashes = *block.m_extras.m_hashes;
        CHECK(hashes.m_states.size() == c->m_nFiles);
        CHECK(hashes.m_hashes.size() == c->m_nHashed);
        CHECK(uint64_t(std::count(hashes.m_states.begin(), hashes.m_states.end(), HashState::unreadable)) ==
              c->m_nUnreadable);
        CHECK(c->m_nHashed + c->m_nUnreadable + c->m_nChanged <= c->m_nFiles);
        CHECK(c->m_nAt >= start && c->m_nBytes <= size - c->m_nAt);
    }
    const CBlockContents facts = ReadExtensionBlockFromEnd(source, ExtrasWanted::facts);
    CHECK(facts.m_verdict == BlockVerdict::intact);
    CHECK(SameFacts(facts.m_extras.m_facts, block.m_extras.m_facts));

    // Written again after the same prefix, the extras read back the same.
    std::vector<uint8_t> again;
    {
        CArchive ar(again);
        ar.WriteBytes({data, size_t(start)});
        WriteExtensionBlock(ar, block.m_extras);
        ar.Flush();
    }
    CMemoryBlockSource rewritten(again);
    const CBlockContents reread = ReadExtensionBlockFromEnd(rewritten, ExtrasWanted::hashes);
    CHECK(reread.m_verdict == BlockVerdict::intact);
    CHECK(SameFacts(reread.m_extras.m_facts, block.m_extras.m_facts));
    CHECK(SameHashes(reread.m_extras.m_hashes, block.m_extras.m_hashes));
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
    return 0;
}

namespace {
void ReadOne(const uint8_t* data, size_t size)
{
    CMemoryBlockSource source({data, size});
    g_nLive = g_nPeak = 0;
    g_nLargest = 0;
    g_bWatching = true;
    const CBlockContents block = ReadExtensionBlockFromEnd(source, ExtrasWanted::hashes);
    // After a tree that ends where the header's 16 bytes do, as a tree reader asks.
    const CBlockContents afterHeader =
        ReadExtensionBlock(source, std::min<size_t>(size, 16), 0, ExtrasWanted::coverage);
    g_bWatching = false;
    if (g_nLargest > FIXED_ALLOWANCE + MAX_BLOCK_PER_INPUT_BYTE * size ||
        size_t(g_nPeak) > FIXED_ALLOWANCE + MAX_GROWTH_PER_INPUT_BYTE * size) {
        std::fprintf(stderr, "largest block %zu, peak %lld for %zu input bytes\n", g_nLargest, (long long)g_nPeak,
                     size);
        Finding("an allocation out of proportion to the input (a count taken at its word?)");
    }
    CHECK(afterHeader.m_verdict != BlockVerdict::intact || !afterHeader.m_coverage ||
          afterHeader.m_coverage->m_nFiles == 0);
    if (block.m_verdict == BlockVerdict::intact)
        CheckIntact(block, source, data, size);
    else
        CHECK(!block.m_extras.m_facts && !block.m_extras.m_hashes && !block.m_coverage);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadOne(data, size);
    const std::vector<uint8_t> repaired = Repaired(data, size);
    ReadOne(repaired.data(), repaired.size());
    return 0;
}
