#include "ExtensionBlock.h"

#include "Archive.h"
#include "ArchiveException.h"
#include "CatalogFormat.h"
#include "LittleEndian.h"

#define XXH_STATIC_LINKING_ONLY  // the streaming state on the stack
#include <xxhash.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {
// "\r\n" at the end: a copy that changed line ends does not pass for a block.
constexpr uint8_t HEADER_MAGIC[8] = {'Q', 'D', 'X', 'E', 'X', 'T', '\r', '\n'};
constexpr uint8_t TRAILER_MAGIC[8] = {'Q', 'D', 'X', 'E', 'N', 'D', '\r', '\n'};
constexpr size_t HEADER_CHECKED_BYTES = 24;  // the header before its checksum
constexpr size_t HASH_HEAD_BYTES = 12;       // algorithm, three reserved bytes, file records
constexpr size_t HASH_BYTES = std::tuple_size_v<CContentHashes::Hash>;
// A first read from the end takes the header and the facts of any writer's block at once.
constexpr size_t FIRST_READ_BYTES = size_t{64} * 1024;
// The hash section is read through a window of this size, never whole.
constexpr size_t CHUNK_BYTES = size_t{256} * 1024;

uint16_t GetU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Bytes written to the archive and summed into a section's checksum on the way.
class CSectionWriter {
public:
    CSectionWriter(CArchive& ar, BlockSection kind, uint64_t length) : m_ar(ar)
    {
        XXH3_64bits_reset(&m_state);
        uint8_t head[SECTION_HEAD_BYTES];
        PutU32(head, uint32_t(kind));
        PutU32(head + 4, 0);
        PutU64(head + 8, length);
        Write(head, sizeof head);
    }
    void Write(const void* data, size_t size)
    {
        XXH3_64bits_update(&m_state, data, size);
        m_ar.WriteBytes({static_cast<const uint8_t*>(data), size});
    }
    void Finish()
    {
        uint8_t sum[SECTION_CHECKSUM_BYTES];
        PutU64(sum, XXH3_64bits_digest(&m_state));
        m_ar.WriteBytes(sum);
    }

private:
    CArchive& m_ar;
    XXH3_state_t m_state;
};

// The facts that fit a section: keys of at most 65535 bytes, all of them within
// MAX_FACTS_BYTES (a fact too long to keep is left out, never the save).
std::vector<const std::pair<std::string, std::string>*> FactsToStore(const CVolumeFacts& facts, uint64_t& length)
{
    std::vector<const std::pair<std::string, std::string>*> kept;
    length = 4;
    for (const auto& field : facts.m_fields) {
        const uint64_t bytes = 2 + field.first.size() + 4 + field.second.size();
        if (field.first.size() > UINT16_MAX || length + bytes > MAX_FACTS_BYTES || kept.size() == MAX_FACT_FIELDS)
            continue;
        length += bytes;
        kept.push_back(&field);
    }
    return kept;
}

void WriteFacts(CArchive& ar, const CVolumeFacts& facts)
{
    uint64_t length = 0;
    const auto kept = FactsToStore(facts, length);
    CSectionWriter section(ar, BlockSection::volumeFacts, length);
    uint8_t number[4];
    PutU32(number, uint32_t(kept.size()));
    section.Write(number, 4);
    for (const auto* field : kept) {
        uint8_t keyLength[2];
        PutU16(keyLength, uint16_t(field->first.size()));
        section.Write(keyLength, 2);
        section.Write(field->first.data(), field->first.size());
        PutU32(number, uint32_t(field->second.size()));
        section.Write(number, 4);
        section.Write(field->second.data(), field->second.size());
    }
    section.Finish();
}

void WriteHashes(CArchive& ar, const CContentHashes& hashes)
{
    const uint64_t hashed = uint64_t(std::count(hashes.m_states.begin(), hashes.m_states.end(), HashState::hashed));
    if (hashed != hashes.m_hashes.size())
        throw std::logic_error("WriteExtensionBlock: not one hash per hashed file");
    const uint64_t length = HASH_HEAD_BYTES + hashes.m_states.size() + hashed * HASH_BYTES;
    CSectionWriter section(ar, BlockSection::contentHashes, length);
    uint8_t head[HASH_HEAD_BYTES] = {uint8_t(hashes.m_algorithm)};
    PutU64(head + 4, hashes.m_states.size());
    section.Write(head, sizeof head);
    static_assert(sizeof(HashState) == 1 && sizeof(CContentHashes::Hash) == HASH_BYTES);
    section.Write(hashes.m_states.data(), hashes.m_states.size());
    section.Write(hashes.m_hashes.data(), hashes.m_hashes.size() * HASH_BYTES);
    section.Finish();
}

// Reads a block's bytes through a window of the source that ends where the block's
// sections end: never past them, never more at once than one request needs.
class CWindow {
public:
    CWindow(CBlockSource& source, uint64_t end) : m_source(source), m_nEnd(end) {}

    // The size bytes at at (the window moved there when needed), null when they lie past
    // the end or cannot be read. ahead: read that much more at once when it is there.
    const uint8_t* Get(uint64_t at, size_t size, size_t ahead = 0)
    {
        if (at > m_nEnd || size > m_nEnd - at)
            return nullptr;
        if (at >= m_nAt && at - m_nAt <= m_bytes.size() && size <= m_bytes.size() - (at - m_nAt))
            return m_bytes.data() + (at - m_nAt);
        const size_t take = size_t(std::min<uint64_t>(m_nEnd - at, std::max(size, ahead)));
        m_bytes.resize(take);
        m_nAt = at;
        if (!m_source.Read(at, m_bytes.data(), take)) {
            m_bytes.clear();
            return nullptr;
        }
        return m_bytes.data();
    }

private:
    CBlockSource& m_source;
    uint64_t m_nEnd;
    uint64_t m_nAt = 0;
    std::vector<uint8_t> m_bytes;
};

// One section as it is stored: where its head begins and its contents' length.
struct CSectionPlace {
    uint32_t kind;
    uint64_t at;
    uint64_t length;
    uint64_t Contents() const { return at + SECTION_HEAD_BYTES; }
    uint64_t ChecksumAt() const { return Contents() + length; }
    uint64_t End() const { return ChecksumAt() + SECTION_CHECKSUM_BYTES; }
};

// The facts of a section's contents; false when they do not fill it as the grammar says.
bool DecodeFacts(std::span<const uint8_t> contents, bool newerMinor, CVolumeFacts& facts)
{
    if (contents.size() < 4)
        return false;
    const uint32_t count = GetU32(contents.data());
    if (count > (contents.size() - 4) / 6 || count > MAX_FACT_FIELDS)
        return false;
    size_t at = 4;
    auto take = [&](size_t size) -> const uint8_t* {
        if (size > contents.size() - at)
            return nullptr;
        const uint8_t* p = contents.data() + at;
        at += size;
        return p;
    };
    facts.m_fields.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* keyLength = take(2);
        const uint8_t* key = keyLength ? take(GetU16(keyLength)) : nullptr;
        const uint8_t* valueLength = key ? take(4) : nullptr;
        const uint8_t* value = valueLength ? take(GetU32(valueLength)) : nullptr;
        if (!value)
            return false;
        facts.m_fields.emplace_back(std::string(reinterpret_cast<const char*>(key), GetU16(keyLength)),
                                    std::string(reinterpret_cast<const char*>(value), GetU32(valueLength)));
    }
    return at == contents.size() || newerMinor;
}

// The checksum stored after a section; ok turns false when it cannot be read.
uint64_t StoredChecksum(CWindow& window, const CSectionPlace& place, bool& ok)
{
    const uint8_t* sum = window.Get(place.ChecksumAt(), SECTION_CHECKSUM_BYTES);
    ok = ok && sum != nullptr;
    return sum ? GetU64(sum) : 0;
}

bool ReadFacts(CWindow& window, const CSectionPlace& place, bool newerMinor, CVolumeFacts& facts)
{
    if (place.length > MAX_FACTS_BYTES)
        return false;
    const size_t whole = size_t(SECTION_HEAD_BYTES + place.length + SECTION_CHECKSUM_BYTES);
    const uint8_t* bytes = window.Get(place.at, whole);
    if (!bytes)
        return false;
    const size_t summed = whole - SECTION_CHECKSUM_BYTES;
    if (XXH3_64bits(bytes, summed) != GetU64(bytes + summed))
        return false;
    return DecodeFacts({bytes + SECTION_HEAD_BYTES, size_t(place.length)}, newerMinor, facts);
}

enum class SectionRead { read, skipped, damaged };

// Hands the bytes [at, at + size) to take in chunks, summing them into state; false when
// they cannot be read or take refuses them.
template <typename Take> bool Stream(CWindow& window, XXH3_state_t& state, uint64_t at, uint64_t size, Take take)
{
    while (size > 0) {
        const size_t n = size_t(std::min<uint64_t>(size, CHUNK_BYTES));
        const uint8_t* p = window.Get(at, n, CHUNK_BYTES);
        if (!p)
            return false;
        XXH3_64bits_update(&state, p, n);
        if (!take(p, n))
            return false;
        at += n;
        size -= n;
    }
    return true;
}

// Whether a section's bytes match its checksum, read in chunks.
bool Verify(CWindow& window, const CSectionPlace& place)
{
    XXH3_state_t state;
    XXH3_64bits_reset(&state);
    bool ok =
        Stream(window, state, place.at, SECTION_HEAD_BYTES + place.length, [](const uint8_t*, size_t) { return true; });
    const uint64_t sum = StoredChecksum(window, place, ok);
    return ok && sum == XXH3_64bits_digest(&state);
}

// The hash section, read in chunks and checked against its checksum; its states are
// counted, and kept with the hashes when asked.
SectionRead ReadHashes(CWindow& window, const CSectionPlace& place, bool newerMinor, uint64_t* files, bool keep,
                       CBlockContents& block)
{
    const uint8_t* head = place.length >= HASH_HEAD_BYTES ? window.Get(place.Contents(), HASH_HEAD_BYTES) : nullptr;
    if (!head)
        return SectionRead::damaged;
    if (head[0] != CContentHashes::XXH3_128)  // a later version's: its hashes' size is its own
        return Verify(window, place) ? SectionRead::skipped : SectionRead::damaged;
    const uint64_t count = GetU64(head + 4);
    if (count > place.length - HASH_HEAD_BYTES || (files && count != *files))
        return SectionRead::damaged;
    XXH3_state_t state;
    XXH3_64bits_reset(&state);
    if (!Stream(window, state, place.at, SECTION_HEAD_BYTES + HASH_HEAD_BYTES,
                [](const uint8_t*, size_t) { return true; }))
        return SectionRead::damaged;
    CHashCoverage coverage;
    coverage.m_nFiles = count;
    CContentHashes hashes;
    if (keep)
        hashes.m_states.reserve(size_t(count));  // no more than the section's bytes, which the source holds
    const bool statesRead =
        Stream(window, state, place.Contents() + HASH_HEAD_BYTES, count, [&](const uint8_t* p, size_t n) {
            for (size_t i = 0; i < n; ++i) {
                if (p[i] > uint8_t(HashState::changed))
                    return false;
                coverage.m_nHashed += p[i] == uint8_t(HashState::hashed);
                coverage.m_nUnreadable += p[i] == uint8_t(HashState::unreadable);
                coverage.m_nChanged += p[i] == uint8_t(HashState::changed);
            }
            if (keep)
                for (size_t i = 0; i < n; ++i)
                    hashes.m_states.push_back(HashState(p[i]));
            return true;
        });
    const uint64_t rest = place.length - HASH_HEAD_BYTES - count;
    if (!statesRead || coverage.m_nHashed > rest / HASH_BYTES ||
        (!newerMinor && rest != coverage.m_nHashed * HASH_BYTES))
        return SectionRead::damaged;
    if (keep)
        hashes.m_hashes.reserve(size_t(coverage.m_nHashed));
    uint64_t kept = 0;
    const bool restRead =
        Stream(window, state, place.Contents() + HASH_HEAD_BYTES + count, rest, [&](const uint8_t* p, size_t n) {
            // Chunks are whole hashes: the chunk size is a multiple of 16, and so is where they start.
            for (size_t i = 0; keep && i + HASH_BYTES <= n && kept < coverage.m_nHashed; i += HASH_BYTES, ++kept)
                std::memcpy(hashes.m_hashes.emplace_back().data(), p + i, HASH_BYTES);
            return true;
        });
    bool ok = restRead;
    const uint64_t sum = StoredChecksum(window, place, ok);
    if (!ok || sum != XXH3_64bits_digest(&state) || (keep && kept != coverage.m_nHashed))
        return SectionRead::damaged;
    coverage.m_nAt = place.at;
    coverage.m_nBytes = place.End() - place.at;
    block.m_coverage = coverage;
    if (keep)
        block.m_extras.m_hashes = std::move(hashes);
    return SectionRead::read;
}

CBlockContents Verdict(BlockVerdict verdict)
{
    CBlockContents block;
    block.m_verdict = verdict;
    return block;
}

// The block's header at start; its verdict unless it is intact (then absent) and whether
// its minor version is newer than this reader's.
BlockVerdict CheckHeader(CWindow& window, uint64_t start, bool& newerMinor)
{
    const uint8_t* header = window.Get(start, BLOCK_HEADER_BYTES, FIRST_READ_BYTES);
    if (!header || std::memcmp(header, HEADER_MAGIC, sizeof HEADER_MAGIC) != 0 ||
        XXH3_64bits(header, HEADER_CHECKED_BYTES) != GetU64(header + HEADER_CHECKED_BYTES) ||
        GetU64(header + 16) != start)
        return BlockVerdict::damaged;
    const uint16_t major = GetU16(header + 8);
    if (major == 0)
        return BlockVerdict::damaged;
    if (major > BLOCK_MAJOR_VERSION)
        return BlockVerdict::newer;
    newerMinor = GetU16(header + 10) > BLOCK_MINOR_VERSION;
    return BlockVerdict::absent;
}

// The block from start to the source's end, its trailer already checked.
CBlockContents ReadBlock(CBlockSource& source, uint64_t start, uint64_t* files, ExtrasWanted wanted)
{
    const uint64_t sectionsEnd = source.Length() - BLOCK_TRAILER_BYTES;
    CWindow window(source, sectionsEnd);
    bool newerMinor = false;
    if (const BlockVerdict verdict = CheckHeader(window, start, newerMinor); verdict != BlockVerdict::absent)
        return Verdict(verdict);
    CBlockContents block;
    bool factsSeen = false;
    bool hashesSeen = false;
    for (uint64_t at = start + BLOCK_HEADER_BYTES; at < sectionsEnd;) {
        const uint8_t* head = sectionsEnd - at >= SECTION_HEAD_BYTES + SECTION_CHECKSUM_BYTES
                                  ? window.Get(at, SECTION_HEAD_BYTES, FIRST_READ_BYTES)
                                  : nullptr;
        if (!head)
            return Verdict(BlockVerdict::damaged);
        const CSectionPlace place{GetU32(head), at, GetU64(head + 8)};
        if (place.length > sectionsEnd - at - SECTION_HEAD_BYTES - SECTION_CHECKSUM_BYTES)
            return Verdict(BlockVerdict::damaged);
        if (place.kind == uint32_t(BlockSection::volumeFacts)) {
            CVolumeFacts facts;
            if (factsSeen || !ReadFacts(window, place, newerMinor, facts))
                return Verdict(BlockVerdict::damaged);
            factsSeen = true;
            block.m_extras.m_facts = std::move(facts);
        } else if (place.kind == uint32_t(BlockSection::contentHashes)) {
            if (hashesSeen)
                return Verdict(BlockVerdict::damaged);
            hashesSeen = true;
            if (wanted != ExtrasWanted::facts &&
                ReadHashes(window, place, newerMinor, files, wanted == ExtrasWanted::hashes, block) ==
                    SectionRead::damaged)
                return Verdict(BlockVerdict::damaged);
        } else if (wanted != ExtrasWanted::facts && !Verify(window, place)) {
            return Verdict(BlockVerdict::damaged);  // a later version's kind, its bytes checked
        }
        at = place.End();
    }
    block.m_verdict = BlockVerdict::intact;
    return block;
}

// The trailer's block length, when the source ends in one.
std::optional<uint64_t> TrailerLength(CBlockSource& source)
{
    const uint64_t length = source.Length();
    uint8_t trailer[BLOCK_TRAILER_BYTES];
    if (length < BLOCK_TRAILER_BYTES || !source.Read(length - BLOCK_TRAILER_BYTES, trailer, sizeof trailer) ||
        std::memcmp(trailer + 8, TRAILER_MAGIC, sizeof TRAILER_MAGIC) != 0)
        return std::nullopt;
    return GetU64(trailer);
}
}  // namespace

void WriteExtensionBlock(CArchive& ar, const CCatalogExtras& extras)
{
    const uint64_t start = ar.StoredSize();
    uint8_t header[BLOCK_HEADER_BYTES] = {};
    std::memcpy(header, HEADER_MAGIC, sizeof HEADER_MAGIC);
    PutU16(header + 8, BLOCK_MAJOR_VERSION);
    PutU16(header + 10, BLOCK_MINOR_VERSION);
    PutU64(header + 16, start);
    PutU64(header + HEADER_CHECKED_BYTES, XXH3_64bits(header, HEADER_CHECKED_BYTES));
    ar.WriteBytes(header);
    // The facts first: a reader from the end takes them with the header in one read.
    if (extras.m_facts)
        WriteFacts(ar, *extras.m_facts);
    if (extras.m_hashes)
        WriteHashes(ar, *extras.m_hashes);
    uint8_t trailer[BLOCK_TRAILER_BYTES];
    PutU64(trailer, ar.StoredSize() + BLOCK_TRAILER_BYTES - start);
    std::memcpy(trailer + 8, TRAILER_MAGIC, sizeof TRAILER_MAGIC);
    ar.WriteBytes(trailer);
}

uint64_t StreamBlockAllowance(uint64_t files)
{
    constexpr uint64_t FIXED = uint64_t{3} * 1024;
    return FIXED + files * (1 + HASH_BYTES);
}

std::u16string_view BlockWarningText(BlockVerdict verdict)
{
    switch (verdict) {
    case BlockVerdict::damaged:
        return u"拡張ブロックが壊れているため、ボリューム情報とハッシュは使いません。";
    case BlockVerdict::newer:
        return u"拡張ブロックがこのプログラムより新しい版のため、ボリューム情報とハッシュは使いません。";
    default:
        return {};
    }
}

bool CMemoryBlockSource::Read(uint64_t at, uint8_t* data, size_t size)
{
    if (at > m_bytes.size() || size > m_bytes.size() - at)
        return false;
    std::memcpy(data, m_bytes.data() + at, size);
    return true;
}

bool CFileBlockSource::Read(uint64_t at, uint8_t* data, size_t size)
{
    if (m_pStop && m_pStop->load(std::memory_order_relaxed))
        throw CCancelledException();
    if (at > m_nLength || size > m_nLength - at)
        return false;
    while (size > 0) {
        const ssize_t n = ::pread(m_fd, data, size, off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;  // a read error, or a file cut short since its length was taken
        data += n;
        at += uint64_t(n);
        size -= size_t(n);
    }
    return true;
}

CBlockContents ReadExtensionBlock(CBlockSource& source, uint64_t treeEnd, uint64_t files, ExtrasWanted wanted)
{
    const uint64_t length = source.Length();
    if (wanted == ExtrasWanted::none || treeEnd >= length)
        return {};
    const std::optional<uint64_t> blockLength = TrailerLength(source);
    if (!blockLength || *blockLength != length - treeEnd || *blockLength < BLOCK_HEADER_BYTES + BLOCK_TRAILER_BYTES)
        return Verdict(BlockVerdict::damaged);  // bytes after the tree that are no block: a cut one, or foreign
    return ReadBlock(source, treeEnd, &files, wanted);
}

CBlockContents ReadExtensionBlockFromEnd(CBlockSource& source, ExtrasWanted wanted)
{
    const std::optional<uint64_t> blockLength = TrailerLength(source);
    if (wanted == ExtrasWanted::none || !blockLength)
        return {};
    // A catalog's header comes before any block.
    if (*blockLength < BLOCK_HEADER_BYTES + BLOCK_TRAILER_BYTES ||
        *blockLength > source.Length() - CATALOG_HEADER_BYTES)
        return Verdict(BlockVerdict::damaged);
    return ReadBlock(source, source.Length() - *blockLength, nullptr, wanted);
}

std::optional<uint64_t> TreeEndBeforeBlock(CBlockSource& source)
{
    const std::optional<uint64_t> blockLength = TrailerLength(source);
    if (!blockLength || *blockLength < BLOCK_HEADER_BYTES + BLOCK_TRAILER_BYTES || *blockLength > source.Length())
        return std::nullopt;
    const uint64_t start = source.Length() - *blockLength;
    CWindow window(source, source.Length() - BLOCK_TRAILER_BYTES);
    bool newerMinor = false;
    if (CheckHeader(window, start, newerMinor) == BlockVerdict::damaged)
        return std::nullopt;
    return start;
}
