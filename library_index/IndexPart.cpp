#include "IndexPart.h"

#include "ArchiveException.h"
#include "CatalogNames.h"
#include "CatalogRecords.h"
#include "ContentHash.h"
#include "LittleEndian.h"
#include "NameTrigrams.h"
#include "RegularFile.h"
#include "WriteAll.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

namespace {

constexpr char MAGIC[8] = {'Q', 'R', 'N', 'X', 'P', 'R', 'T', '1'};
// 6: the block table's rows say what their records' sizes and write times span.
constexpr uint32_t VERSION = 6;
constexpr size_t HEADER_SIZE = 128;
// In the key table, above a key's bits: its list is a bitmap of the blocks.
constexpr uint32_t DENSE_LIST = 1u << KEY_BITS;
constexpr uint32_t KEY_MASK = DENSE_LIST - 1;
using index_part_layout::BLOCK_ROW_BYTES;
using index_part_layout::FOLDER_ROW_BYTES;

// The header's fields, in the file's order.
struct CHeader {
    uint32_t version, blockEntries;
    int64_t catalogId;
    uint64_t entryCount, blockCount, trigramCount;
    uint64_t keysOffset, listsOffset, listsSize, blockTableOffset, folderTableOffset, fileSize;
    uint64_t bodyHash, folderCount;
};

// A row of the folder table.
struct CFolderRow {
    uint32_t parent;
    uint64_t at;           // where its record lies in the catalog
    uint64_t firstFileAt;  // where its first file's lies; 0 without files
};

CFolderRow FolderRow(const unsigned char* table, uint32_t f)
{
    const unsigned char* const row = table + FOLDER_ROW_BYTES * uint64_t(f);
    return {GetU32(row), GetU64(row + 4), GetU64(row + 12)};
}

// False at the end of the data or on an overlong number.
bool ReadVarint(const unsigned char*& p, const unsigned char* end, uint64_t& v)
{
    v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (p == end)
            return false;
        const uint8_t b = *p++;
        v |= uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            return true;
    }
    return false;
}

void EncodeHeader(const CHeader& h, unsigned char* out)
{
    std::memset(out, 0, HEADER_SIZE);
    std::memcpy(out, MAGIC, 8);
    const uint64_t fields[] = {uint64_t(h.version) | uint64_t(h.blockEntries) << 32,
                               uint64_t(h.catalogId),
                               h.entryCount,
                               h.blockCount,
                               h.trigramCount,
                               h.keysOffset,
                               h.listsOffset,
                               h.listsSize,
                               h.blockTableOffset,
                               h.folderTableOffset,
                               h.fileSize,
                               h.bodyHash,
                               h.folderCount};
    for (size_t i = 0; i < std::size(fields); ++i)
        PutU64(out + 8 + 8 * i, fields[i]);
    PutU64(out + HEADER_SIZE - 8, ContentHash(out, HEADER_SIZE - 8));
}

// The fields after the magic and the version word, 8 bytes each, in EncodeHeader's order.
constexpr size_t FieldAt(size_t index) { return 16 + 8 * index; }
static_assert(FieldAt(7) == index_part_layout::BLOCK_TABLE_OFFSET_AT &&
              FieldAt(8) == index_part_layout::FOLDER_TABLE_OFFSET_AT &&
              FieldAt(11) == index_part_layout::FOLDER_COUNT_AT);

bool DecodeHeader(const unsigned char* in, CHeader& h)
{
    if (std::memcmp(in, MAGIC, 8) != 0 || GetU64(in + HEADER_SIZE - 8) != ContentHash(in, HEADER_SIZE - 8))
        return false;
    const uint64_t first = GetU64(in + 8);
    h.version = uint32_t(first);
    h.blockEntries = uint32_t(first >> 32);
    uint64_t* fields[] = {reinterpret_cast<uint64_t*>(&h.catalogId),
                          &h.entryCount,
                          &h.blockCount,
                          &h.trigramCount,
                          &h.keysOffset,
                          &h.listsOffset,
                          &h.listsSize,
                          &h.blockTableOffset,
                          &h.folderTableOffset,
                          &h.fileSize,
                          &h.bodyHash,
                          &h.folderCount};
    for (size_t i = 0; i < std::size(fields); ++i)
        *fields[i] = GetU64(in + FieldAt(i));
    return h.version == VERSION;
}

// The part's distinct keys and which blocks hold each, gathered as the blocks are written.
// An open-addressing table holds each key with its number (in the order first met) and a
// word of bits for the current range of 64 blocks: a note sets its block's bit, so a key met
// again in the same block costs nothing more and needs no test. When a range ends, the words
// of the keys it held are handed over (the key's number, the range, the word) and cleared:
// no pairs of key and block are kept or sorted.
class CPartKeys {
public:
    void Begin()
    {
        Resize(1u << 14);
        m_keys.clear();
        m_nActive = 0;
        m_numbers.clear();
        m_ranges.clear();
        m_words.clear();
    }

    // Room for that many more notes, asked before them (so that a note need not check).
    void Expect(size_t notes)
    {
        if (m_active.size() - m_nActive < notes)
            m_active.resize(std::max(2 * m_active.size(), m_nActive + notes));
    }

    // Key in block; blocks come in ascending order, and EndRange follows the last of each
    // range (and the part's last block).
    void Note(uint32_t key, uint32_t block)
    {
        const uint32_t tagged = key | TAKEN;
        const uint64_t bit = uint64_t(1) << (block % 64);
        for (uint32_t at = Place(key);; at = (at + 1) & m_mask) {
            Slot& slot = m_slots[at];
            if (slot.key == tagged) {
                // Without a branch: whether the key is new to the range cannot be foreseen.
                m_active[m_nActive] = at;
                m_nActive += slot.word == 0;
                slot.word |= bit;
                return;
            }
            if (slot.key == 0) {
                slot = {tagged, uint32_t(m_keys.size()), bit};
                m_active[m_nActive++] = at;
                m_keys.push_back(key);
                if (m_keys.size() * 2 > m_slots.size())
                    Grow();
                return;
            }
        }
    }

    // Hands over the words of the keys that range (the blocks since the last call) held.
    void EndRange(uint32_t range)
    {
        for (size_t i = 0; i < m_nActive; ++i) {
            Slot& slot = m_slots[m_active[i]];
            m_numbers.push_back(slot.number);
            m_ranges.push_back(range);
            m_words.push_back(slot.word);
            slot.word = 0;
        }
        m_nActive = 0;
    }

    // By number, the key.
    std::vector<uint32_t> m_keys;
    // Per range that held a key (ranges ascending): the key's number, the range, and its
    // blocks in the range as bits.
    std::vector<uint32_t> m_numbers, m_ranges;
    std::vector<uint64_t> m_words;

private:
    // In a slot, above the key's bits: the slot is taken (a key may be 0).
    static constexpr uint32_t TAKEN = 1u << 31;
    static_assert(KEY_BITS < 31);

    struct Slot {
        uint32_t key;  // TAKEN | key; 0: empty
        uint32_t number;
        uint64_t word;  // the key's blocks in the current range
    };

    uint32_t Place(uint32_t key) const { return (key * 0x9E3779B1u) >> m_shift; }
    void Resize(uint32_t size)
    {
        m_slots.assign(size, Slot{0, 0, 0});
        m_mask = size - 1;
        m_shift = 32 - uint32_t(std::countr_zero(size));
    }
    // Twice the room, the keys so far placed again; the slots of the keys the range holds
    // so far are listed anew (they are as many as before).
    void Grow()
    {
        m_old.swap(m_slots);
        Resize(uint32_t(m_old.size() * 2));
        m_nActive = 0;
        for (const Slot& slot : m_old) {
            if (slot.key == 0)
                continue;
            uint32_t at = Place(slot.key & ~TAKEN);
            while (m_slots[at].key != 0)
                at = (at + 1) & m_mask;
            m_slots[at] = slot;
            if (slot.word != 0)
                m_active[m_nActive++] = at;
        }
    }

    std::vector<Slot> m_slots;
    std::vector<Slot> m_old;         // the table before it grew, kept for its room
    std::vector<uint32_t> m_active;  // the slots of the keys the current range holds
    size_t m_nActive = 0;
    uint32_t m_mask = 0;
    uint32_t m_shift = 0;
};

unsigned char* PutVarint(unsigned char* p, uint64_t v)
{
    while (v >= 0x80) {
        *p++ = uint8_t(v) | 0x80;
        v >>= 7;
    }
    *p++ = uint8_t(v);
    return p;
}

// A name's bytes as AppendUnitBytes writes them, at p; returns their end. Also ors units
// into wide, every one beyond ASCII among them, so the caller knows whether there is any.
unsigned char* PutUnitBytes(unsigned char* p, std::u16string_view name, char16_t& wide)
{
    const char16_t* u = name.data();
    const char16_t* const end = u + name.size();
    while (u < end) {
        // Four ASCII units at a time: most names are mostly ASCII.
        if (end - u >= 4 && (u[0] | u[1] | u[2] | u[3]) < 0x80) {
            p[0] = uint8_t(u[0]);
            p[1] = uint8_t(u[1]);
            p[2] = uint8_t(u[2]);
            p[3] = uint8_t(u[3]);
            p += 4;
            u += 4;
            continue;
        }
        const char16_t c = *u++;
        wide |= c;
        if (c < 0x80) {
            *p++ = uint8_t(c);
        } else if (c < 0x800) {
            *p++ = uint8_t(0xC0 | (c >> 6));
            *p++ = uint8_t(0x80 | (c & 0x3F));
        } else {
            *p++ = uint8_t(0xE0 | (c >> 12));
            *p++ = uint8_t(0x80 | ((c >> 6) & 0x3F));
            *p++ = uint8_t(0x80 | (c & 0x3F));
        }
    }
    return p;
}

// A byte buffer that only grows: written through pointers, its length kept apart, so that
// no byte is zeroed or bounds-checked one at a time.
struct CGrowBuffer {
    std::string m_data;
    size_t m_nLength = 0;
    unsigned char* Room(size_t bytes)
    {
        if (m_data.size() - m_nLength < bytes)
            m_data.resize(std::max(m_data.size() * 2, m_nLength + bytes));
        return reinterpret_cast<unsigned char*>(m_data.data()) + m_nLength;
    }
    void Advance(unsigned char* end) { m_nLength = size_t(end - reinterpret_cast<unsigned char*>(m_data.data())); }
    const char* Data() const { return m_data.data(); }
};

// Sorts key << 32 | number by key (the keys differ), in two passes of 13 bits: a part has
// tens of thousands of keys, which a comparison sort takes several times as long over.
void SortByKey(std::vector<uint64_t>& order, std::vector<uint64_t>& scratch)
{
    static_assert(KEY_BITS <= 26);
    constexpr unsigned DIGIT = 13;
    std::vector<uint32_t> counts(size_t(1) << DIGIT);
    scratch.resize(order.size());
    for (const unsigned shift : {32u, 32u + DIGIT}) {
        std::fill(counts.begin(), counts.end(), 0);
        for (const uint64_t v : order)
            ++counts[(v >> shift) & ((1u << DIGIT) - 1)];
        uint32_t at = 0;
        for (uint32_t& c : counts)
            at += std::exchange(c, at);
        for (const uint64_t v : order)
            scratch[counts[(v >> shift) & ((1u << DIGIT) - 1)]++] = v;
        order.swap(scratch);
    }
}

// A key's blocks in one range of 64 blocks, as bits.
struct CRangeWord {
    uint32_t range;
    uint64_t word;
};

// Notes the keys of name as block b's.
void NoteName(std::u16string_view name, uint32_t b, CGrowBuffer& text, CPartKeys& keys)
{
    text.m_nLength = 0;
    unsigned char* const start = text.Room(3 * name.size());
    keys.Expect(4 * name.size());  // at most a byte trigram per byte and a unit one per unit
    char16_t wide = 0;
    unsigned char* const stop = PutUnitBytes(start, name, wide);
    if (stop - start >= 3) {
        uint32_t key = uint32_t(start[0]) << 8 | start[1];
        for (const unsigned char* p = start + 2; p < stop; ++p) {
            key = (key << 8 | *p) & 0xFFFFFF;
            if (StartsKey(p[-2]))
                keys.Note(key, b);
        }
    }
    if (wide >= 0x80) {
        for (size_t at = 0; at + 3 <= name.size(); ++at) {
            if (NeedsUnitTrigram(name.data() + at))
                keys.Note(UnitTrigramKey(name.data() + at), b);
        }
    }
}

}  // namespace

// What a writer keeps from one part to the next: the buffers keep their room, so a build of
// many catalogs does not ask the system for fresh pages each time. The steps of a write are
// its own, in the order Write calls them; each fills the buffers the next reads.
struct CPartWriter::CScratch {
    std::string keyTable, listStarts, lists, bitmap, blockTable, folderTable, body;
    CGrowBuffer text, gaps;
    std::vector<uint64_t> order, sortScratch;
    std::vector<CRangeWord> wordsByKey;
    std::vector<size_t> listEnds;  // a catalog may hold more key-range words than 32 bits count
    CPartKeys keys;

    void NoteEntries(const CCatalogNames& names);
    void GroupWordsByKey();
    void SortKeys();
    void EncodeLists(size_t blockCount);
    void EncodeList(uint32_t key, const CRangeWord* first, const CRangeWord* last, size_t bitmapBytes);
    void PutGaps(const CRangeWord* first, const CRangeWord* last, size_t holding);
    void PutBitmap(const CRangeWord* first, const CRangeWord* last, size_t bitmapBytes);
    void AssembleBody(const CHeader& h);
};

// The entries in the search's order: each folder, then its files. Where a block starts, its
// row says which folder and which of its entries that is. Fills the folder and block tables
// and the keys' words.
void CPartWriter::CScratch::NoteEntries(const CCatalogNames& names)
{
    const std::vector<CIndexFolder>& folders = names.Folders();
    const std::vector<CNameFile>& files = names.Files();
    const size_t entries = names.Size();
    keys.Begin();
    folderTable.clear();
    blockTable.clear();
    size_t entry = 0;
    CBlockSummary span;
    auto note = [&](std::u16string_view name, uint32_t folder, uint32_t place, uint64_t at, const uint64_t* size,
                    uint64_t writeTime) {
        const uint32_t b = uint32_t(entry / BLOCK_ENTRIES);
        if (entry % BLOCK_ENTRIES == 0) {
            AppendU32(blockTable, folder);
            AppendU32(blockTable, place);
            AppendU64(blockTable, at);
            span = {};
        }
        if (size) {
            span.m_minFileSize = std::min(span.m_minFileSize, *size);
            span.m_maxFileSize = std::max(span.m_maxFileSize, *size);
        }
        span.m_minWriteTime = std::min(span.m_minWriteTime, writeTime);
        span.m_maxWriteTime = std::max(span.m_maxWriteTime, writeTime);
        NoteName(name, b, text, keys);
        ++entry;
        if (entry % BLOCK_ENTRIES == 0 || entry == entries) {
            for (const uint64_t v : {span.m_minFileSize, span.m_maxFileSize, span.m_minWriteTime, span.m_maxWriteTime})
                AppendU64(blockTable, v);
        }
        if ((entry % BLOCK_ENTRIES == 0 && b % 64 == 63) || entry == entries)
            keys.EndRange(b / 64);
    };
    for (uint32_t f = 0; f < folders.size(); ++f) {
        const CIndexFolder& folder = folders[f];
        const bool any = folder.m_fileEnd > folder.m_fileBegin;
        AppendU32(folderTable, folder.m_parent);
        AppendU64(folderTable, folder.m_at);
        AppendU64(folderTable, any ? files[folder.m_fileBegin].m_at : 0);
        note(names.NameAt(folder.m_name, folder.m_length), f, 0, folder.m_at, nullptr, folder.m_writeTime);
        for (uint32_t i = folder.m_fileBegin; i < folder.m_fileEnd; ++i)
            note(names.NameAt(files[i].m_name, files[i].m_length), f, i - folder.m_fileBegin + 1, files[i].m_at,
                 &files[i].m_size, files[i].m_writeTime);
    }
}

// Each key's ranges, in ascending order: one counting pass over the ranges' keys. After it,
// key number n's words lie in wordsByKey from listEnds[n - 1] (0 for the first) to listEnds[n].
void CPartWriter::CScratch::GroupWordsByKey()
{
    listEnds.assign(keys.m_keys.size(), 0);
    for (const uint32_t number : keys.m_numbers)
        ++listEnds[number];
    for (size_t k = 0, at = 0; k < listEnds.size(); ++k) {
        at += listEnds[k];
        listEnds[k] = at - listEnds[k];
    }
    wordsByKey.resize(keys.m_words.size());
    for (size_t i = 0; i < keys.m_numbers.size(); ++i)
        wordsByKey[listEnds[keys.m_numbers[i]]++] = {keys.m_ranges[i], keys.m_words[i]};
}

// The keys in the key table's order, as key << 32 | number.
void CPartWriter::CScratch::SortKeys()
{
    order.clear();
    for (size_t k = 0; k < keys.m_keys.size(); ++k)
        order.push_back(uint64_t(keys.m_keys[k]) << 32 | k);
    SortByKey(order, sortScratch);
}

// The key table, the lists' starts and the lists, in the sorted keys' order.
void CPartWriter::CScratch::EncodeLists(size_t blockCount)
{
    keyTable.clear();
    listStarts.clear();
    lists.clear();
    const size_t bitmapBytes = (blockCount + 7) / 8;
    for (const uint64_t keyAndNumber : order) {
        const uint32_t key = uint32_t(keyAndNumber >> 32), number = uint32_t(keyAndNumber);
        const CRangeWord* const first = wordsByKey.data() + (number == 0 ? 0 : listEnds[number - 1]);
        const CRangeWord* const last = wordsByKey.data() + listEnds[number];
        EncodeList(key, first, last, bitmapBytes);
    }
    if (lists.size() > UINT32_MAX)
        throw std::bad_alloc();  // lists of more than 4 GiB: far beyond any catalog
}

// One key's list, from its words first to last: the gaps between its blocks, or a bitmap of
// the blocks where that is smaller. Each gap takes a byte at least, so a key in more blocks
// than the bitmap has bytes needs no gaps written to know it (the keys most blocks hold,
// whose gaps would be most of the work).
void CPartWriter::CScratch::EncodeList(uint32_t key, const CRangeWord* first, const CRangeWord* last,
                                       size_t bitmapBytes)
{
    size_t holding = 0;
    for (const CRangeWord* p = first; p < last; ++p)
        holding += size_t(std::popcount(p->word));
    gaps.m_nLength = 0;
    if (holding <= bitmapBytes)
        PutGaps(first, last, holding);
    const bool dense = holding > bitmapBytes || bitmapBytes < gaps.m_nLength;
    if (dense)
        PutBitmap(first, last, bitmapBytes);
    AppendU32(keyTable, key | (dense ? DENSE_LIST : 0));
    AppendU32(listStarts, uint32_t(lists.size()));
    if (dense)
        lists += bitmap;
    else
        lists.append(gaps.Data(), gaps.m_nLength);
}

// The gaps of a key's holding blocks, as varints into gaps.
void CPartWriter::CScratch::PutGaps(const CRangeWord* first, const CRangeWord* last, size_t holding)
{
    unsigned char* g = gaps.Room(5 * holding);
    uint64_t next = 0;  // the first block the next gap counts from
    for (const CRangeWord* p = first; p < last; ++p) {
        for (uint64_t w = p->word; w != 0; w &= w - 1) {
            const uint64_t block = uint64_t(p->range) * 64 + uint64_t(std::countr_zero(w));
            g = PutVarint(g, block - next);
            next = block + 1;
        }
    }
    gaps.Advance(g);
}

// A key's blocks as one bit each, into bitmap.
void CPartWriter::CScratch::PutBitmap(const CRangeWord* first, const CRangeWord* last, size_t bitmapBytes)
{
    bitmap.assign(bitmapBytes, '\0');
    for (const CRangeWord* p = first; p < last; ++p) {
        for (size_t i = 0; i < 8 && size_t(p->range) * 8 + i < bitmapBytes; ++i)
            bitmap[size_t(p->range) * 8 + i] = char(uint8_t(p->word >> (8 * i)));
    }
}

// Everything after the header, laid out at the offsets h gives.
void CPartWriter::CScratch::AssembleBody(const CHeader& h)
{
    body.clear();
    body.reserve(h.fileSize - HEADER_SIZE);
    body += keyTable;
    body += listStarts;
    body += lists;
    body.resize(h.blockTableOffset - HEADER_SIZE, '\0');
    body += blockTable;
    body += folderTable;
}

CPartWriter::CPartWriter() : m_pScratch(std::make_unique<CScratch>()) {}
CPartWriter::~CPartWriter() = default;

uint64_t CPartWriter::Write(int fd, const std::string& path, int64_t catalogId, const CCatalogNames& names)
{
    CScratch& x = *m_pScratch;
    const size_t entries = names.Size();
    const size_t blockCount = (entries + BLOCK_ENTRIES - 1) / BLOCK_ENTRIES;
    x.NoteEntries(names);
    x.GroupWordsByKey();
    x.SortKeys();
    x.EncodeLists(blockCount);

    CHeader h{};
    h.version = VERSION;
    h.blockEntries = BLOCK_ENTRIES;
    h.catalogId = catalogId;
    h.entryCount = entries;
    h.blockCount = blockCount;
    h.trigramCount = uint32_t(x.order.size());
    h.folderCount = names.Folders().size();
    h.keysOffset = HEADER_SIZE;
    h.listsOffset = h.keysOffset + x.keyTable.size() + x.listStarts.size();
    h.listsSize = x.lists.size();
    h.blockTableOffset = (h.listsOffset + x.lists.size() + 7) / 8 * 8;
    h.folderTableOffset = h.blockTableOffset + x.blockTable.size();
    h.fileSize = h.folderTableOffset + x.folderTable.size();
    x.AssembleBody(h);
    h.bodyHash = ContentHash(x.body.data(), x.body.size());
    unsigned char header[HEADER_SIZE];
    EncodeHeader(h, header);
    WriteAll(fd, path, header, HEADER_SIZE);
    WriteAll(fd, path, x.body.data(), x.body.size());
    return GetU64(header + HEADER_SIZE - 8);
}

const std::vector<uint32_t>& CPartWriter::Keys() const { return m_pScratch->keys.m_keys; }

CIndexPart::~CIndexPart() { Close(); }

void CIndexPart::Close()
{
    if (m_pMap)
        ::munmap(const_cast<unsigned char*>(m_pMap), m_nMapSize);
    if (m_fd >= 0)
        ::close(m_fd);
    m_pMap = nullptr;
    m_fd = -1;
}

bool CIndexPart::Open(const std::string& path, int64_t catalogId)
{
    Close();
    // A FIFO or a device put in a part's place is refused unopened, as a part that does not
    // add up: the catalog is then read from its file.
    int error;
    struct stat st;
    m_fd = OpenRegularFile(path, error, &st);
    if (m_fd < 0 || uint64_t(st.st_size) < HEADER_SIZE) {
        Close();
        return false;
    }
    m_nMapSize = uint64_t(st.st_size);
    void* map = ::mmap(nullptr, m_nMapSize, PROT_READ, MAP_SHARED, m_fd, 0);
    if (map == MAP_FAILED) {
        Close();
        return false;
    }
    m_pMap = static_cast<const unsigned char*>(map);
    ::madvise(map, m_nMapSize, MADV_RANDOM);
    CHeader h;
    const uint64_t size = m_nMapSize;
    // Each section must lie after the one before it and inside the file; the counts must fit.
    const bool fits =
        DecodeHeader(m_pMap, h) && h.catalogId == catalogId && h.fileSize == size && h.blockEntries == BLOCK_ENTRIES &&
        h.blockCount <= UINT32_MAX && h.trigramCount <= (1u << KEY_BITS) &&
        h.blockCount == (h.entryCount + h.blockEntries - 1) / h.blockEntries && h.keysOffset == HEADER_SIZE &&
        h.listsOffset == h.keysOffset + 8 * h.trigramCount && h.listsSize <= size &&
        h.listsOffset + h.listsSize <= h.blockTableOffset && h.blockTableOffset <= size &&
        h.folderCount <= h.entryCount && (h.folderCount > 0) == (h.entryCount > 0) &&
        (size - h.blockTableOffset) / BLOCK_ROW_BYTES >= h.blockCount &&
        h.folderTableOffset == h.blockTableOffset + BLOCK_ROW_BYTES * h.blockCount &&
        (size - h.folderTableOffset) / FOLDER_ROW_BYTES == h.folderCount &&
        (size - h.folderTableOffset) % FOLDER_ROW_BYTES == 0;
    if (!fits) {
        Close();
        return false;
    }
    m_entryCount = h.entryCount;
    m_blockCount = uint32_t(h.blockCount);
    m_trigramCount = uint32_t(h.trigramCount);
    m_blockEntries = h.blockEntries;
    m_pKeys = m_pMap + h.keysOffset;
    m_pListStarts = m_pKeys + 4 * h.trigramCount;
    m_pLists = m_pMap + h.listsOffset;
    m_nListsSize = h.listsSize;
    m_pBlockTable = m_pMap + h.blockTableOffset;
    m_folderCount = uint32_t(h.folderCount);
    m_pFolderTable = m_pMap + h.folderTableOffset;
    m_signature = GetU64(m_pMap + HEADER_SIZE - 8);
    return true;
}

std::vector<uint32_t> CIndexPart::Keys() const
{
    std::vector<uint32_t> keys(m_trigramCount);
    for (uint32_t i = 0; i < m_trigramCount; ++i)
        keys[i] = GetU32(m_pKeys + 4 * uint64_t(i)) & KEY_MASK;
    return keys;
}

bool CIndexPart::VerifyBody() const
{
    CHeader h;
    return m_pMap && DecodeHeader(m_pMap, h) &&
           ContentHash(m_pMap + HEADER_SIZE, m_nMapSize - HEADER_SIZE) == h.bodyHash;
}

bool CIndexPart::DecodeList(uint32_t index, std::vector<uint32_t>& out) const
{
    out.clear();
    const uint64_t begin = GetU32(m_pListStarts + 4 * uint64_t(index));
    const uint64_t end = index + 1 < m_trigramCount ? GetU32(m_pListStarts + 4 * (uint64_t(index) + 1)) : m_nListsSize;
    if (begin > end || end > m_nListsSize)
        return false;
    const unsigned char* p = m_pLists + begin;
    const unsigned char* const stop = m_pLists + end;
    if (GetU32(m_pKeys + 4 * uint64_t(index)) & DENSE_LIST) {
        if (end - begin != (uint64_t(m_blockCount) + 7) / 8)
            return false;
        for (uint32_t b = 0; b < m_blockCount; ++b) {
            if (p[b / 8] >> (b % 8) & 1)
                out.push_back(b);
        }
        return true;
    }
    uint64_t block = 0;
    bool first = true;
    while (p < stop) {
        uint64_t gap;
        // A gap past the last block is refused before it is added: a large one would wrap.
        if (!ReadVarint(p, stop, gap) || gap >= m_blockCount)
            return false;
        block = first ? gap : block + gap + 1;
        first = false;
        if (block >= m_blockCount)
            return false;
        out.push_back(uint32_t(block));
    }
    return true;
}

bool CIndexPart::CandidateBlocks(const std::vector<uint32_t>& keys, std::vector<uint32_t>& blocks) const
{
    blocks.clear();
    // Find each key's list; one missing key means no block can hold a match.
    std::vector<std::pair<uint64_t, uint32_t>> found;  // (list length in bytes, index)
    for (const uint32_t key : keys) {
        uint32_t lo = 0, hi = m_trigramCount;
        while (lo < hi) {
            const uint32_t mid = lo + (hi - lo) / 2;
            if ((GetU32(m_pKeys + 4 * uint64_t(mid)) & KEY_MASK) < key)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo == m_trigramCount || (GetU32(m_pKeys + 4 * uint64_t(lo)) & KEY_MASK) != key)
            return true;
        const uint64_t begin = GetU32(m_pListStarts + 4 * uint64_t(lo));
        const uint64_t end = lo + 1 < m_trigramCount ? GetU32(m_pListStarts + 4 * uint64_t(lo + 1)) : m_nListsSize;
        found.push_back({end - begin, lo});
    }
    // Shortest list first: every later list can only shrink it. A bitmap list is asked block
    // by block instead of being unpacked.
    std::sort(found.begin(), found.end());
    if (!DecodeList(found[0].second, blocks))
        return false;
    std::vector<uint32_t> list, kept;
    for (size_t i = 1; i < found.size() && !blocks.empty(); ++i) {
        const uint32_t index = found[i].second;
        kept.clear();
        if (GetU32(m_pKeys + 4 * uint64_t(index)) & DENSE_LIST) {
            const uint64_t begin = GetU32(m_pListStarts + 4 * uint64_t(index));
            if (found[i].first != (uint64_t(m_blockCount) + 7) / 8 || begin + found[i].first > m_nListsSize)
                return false;
            const unsigned char* bits = m_pLists + begin;
            for (const uint32_t b : blocks) {
                if (bits[b / 8] >> (b % 8) & 1)
                    kept.push_back(b);
            }
        } else {
            if (!DecodeList(index, list))
                return false;
            std::set_intersection(blocks.begin(), blocks.end(), list.begin(), list.end(), std::back_inserter(kept));
        }
        blocks.swap(kept);
    }
    return true;
}

bool CIndexPart::CandidateBlocks(const CKeyQuery& query, std::vector<uint32_t>& blocks, bool& every) const
{
    blocks.clear();
    every = false;
    switch (query.m_kind) {
    case CKeyQuery::Kind::every:
        every = true;
        return true;
    case CKeyQuery::Kind::keys:
        return CandidateBlocks(query.m_keys, blocks);
    case CKeyQuery::Kind::all:
    case CKeyQuery::Kind::any:
        break;
    }
    const bool all = query.m_kind == CKeyQuery::Kind::all;
    // all: each part only shrinks the blocks (none left ends it); any: each adds to them
    // (one that does not narrow makes it every block).
    std::vector<uint32_t> one, merged;
    bool started = false;
    for (const CKeyQuery& part : query.m_parts) {
        bool partEvery = false;
        if (!CandidateBlocks(part, one, partEvery))
            return false;
        if (partEvery) {
            if (all)
                continue;
            blocks.clear();
            every = true;
            return true;
        }
        merged.clear();
        if (!started)
            merged.swap(one);
        else if (all)
            std::set_intersection(blocks.begin(), blocks.end(), one.begin(), one.end(), std::back_inserter(merged));
        else
            std::set_union(blocks.begin(), blocks.end(), one.begin(), one.end(), std::back_inserter(merged));
        blocks.swap(merged);
        started = true;
        if (all && blocks.empty())
            return true;
    }
    every = !started;
    return true;
}

CBlockSummary CIndexPart::Summary(uint32_t b) const
{
    if (b >= m_blockCount)
        return {0, UINT64_MAX, 0, UINT64_MAX};
    const unsigned char* const row = m_pBlockTable + BLOCK_ROW_BYTES * uint64_t(b) + 16;
    CBlockSummary s{GetU64(row), GetU64(row + 8), GetU64(row + 16), GetU64(row + 24)};
    const bool noFile = s.m_minFileSize == UINT64_MAX && s.m_maxFileSize == 0;
    if (s.m_minFileSize > s.m_maxFileSize && !noFile) {
        s.m_minFileSize = 0;
        s.m_maxFileSize = UINT64_MAX;
    }
    if (s.m_minWriteTime > s.m_maxWriteTime) {
        s.m_minWriteTime = 0;
        s.m_maxWriteTime = UINT64_MAX;
    }
    return s;
}

bool CIndexPart::ReadBlock(uint32_t b, CCatalogRecords& catalog, CPartBlock& block) const
{
    block.m_entries.clear();
    block.m_names.clear();
    if (b >= m_blockCount)
        return false;
    const unsigned char* const row = m_pBlockTable + BLOCK_ROW_BYTES * uint64_t(b);
    uint32_t folder = GetU32(row);
    uint64_t place = GetU32(row + 4);  // 0: the folder's own entry; n: its n-th file
    uint64_t at = GetU64(row + 8);
    const uint64_t count = std::min<uint64_t>(m_blockEntries, m_entryCount - uint64_t(b) * m_blockEntries);
    if (folder >= m_folderCount)
        return false;
    auto add = [&](const CStreamEntry& record, bool isFolder) {
        block.m_entries.push_back({folder, isFolder, isFolder ? 0 : record.size, uint32_t(block.m_names.size()),
                                   uint32_t(record.name.size()), record.attributes, record.lastWriteTime.Value()});
        block.m_names += record.name;
    };
    try {
        // The current folder's number of files, read just before the first of them.
        uint64_t files = 0;
        auto countFiles = [&](const CFolderRow& own) {
            files = 0;
            if (own.firstFileAt == 0)
                return true;
            if (own.firstFileAt < 4)
                return false;
            files = catalog.Count(own.firstFileAt - 4);
            return true;
        };
        const CFolderRow first = FolderRow(m_pFolderTable, folder);
        if (place == 0 ? at != first.at : !countFiles(first) || place > files)
            return false;
        // Each turn adds an entry or moves to the next folder, of which there are so many.
        while (block.m_entries.size() < count) {
            if (place == 0) {
                const CFolderRow own = FolderRow(m_pFolderTable, folder);
                add(catalog.Record(own.at), true);
                if (!countFiles(own))
                    return false;
                at = own.firstFileAt;
                place = 1;
            } else if (place <= files) {
                add(catalog.Record(at, &at), false);
                ++place;
            } else {
                if (++folder >= m_folderCount)
                    return false;
                place = 0;
            }
        }
    } catch (const CArchiveException&) {
        return false;
    }
    return true;
}

bool CIndexPart::FolderPath(uint32_t f, CCatalogRecords& catalog, std::u16string& path) const
{
    if (f >= m_folderCount)
        return false;
    std::vector<std::u16string> names;
    try {
        // Folders are numbered in pre-order: a parent's number is below its child's.
        for (uint32_t at = f; at != 0;) {
            const CFolderRow own = FolderRow(m_pFolderTable, at);
            if (own.parent >= at)
                return false;
            names.emplace_back(catalog.Record(own.at).name);
            at = own.parent;
        }
    } catch (const CArchiveException&) {
        return false;
    }
    path.assign(1, u'\\');
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        path += *it;
        path += u'\\';
    }
    return true;
}
