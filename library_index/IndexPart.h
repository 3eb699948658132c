#pragma once
// One catalog's part of the name index, a file of its own. It holds no names: it says which
// blocks of the catalog's entries can hold a name, and where those entries' records lie in
// the catalog file, which the search reads them from (the part is only used while the
// catalog is the very file it was built from).
//
//   header (128 bytes): magic, version, entries per block, the catalog's id, the counts,
//     where each section starts, a checksum of everything after the header and one of the
//     header itself
//   trigram table: the sorted trigram keys (u32 each), then where each one's list starts
//   block lists: per trigram, the numbers of the blocks holding it, as varint gaps or, when
//     that is smaller, as a bitmap of all blocks (a flag above the key's 24 bits says which)
//   block table: per block of BLOCK_ENTRIES entries in the search's order, where it starts:
//     the folder (u32), the entry in it (u32; 0 the folder itself, n its n-th file) and
//     where that entry's record lies in the catalog (u64); then what its entries' records
//     span (u64 each): the least and greatest size of its files (a block without files:
//     UINT64_MAX and 0; a folder's size is never tested) and the least and greatest write
//     time of all its entries, folders too (a date condition tests a folder's own time)
//   folder table: per folder in the search's order, its parent folder (u32), where its
//     record lies (u64) and where its first file's lies (u64; 0 without files)
//
// The keys are those of the names written unit by unit as NameTrigrams.h writes them. Every
// read is checked against the file's bounds and the header's counts, and every record read
// from the catalog against the catalog's end; a part that does not add up is refused, never
// read past. A CIndexPart is used by one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CCatalogNames;
class CCatalogRecords;
struct CKeyQuery;

// Larger blocks: fewer block numbers in the lists; smaller: fewer records to read and names
// to test per candidate block. On the generated 20M-name library, 512 read 10,242 records'
// windows for a pattern of three common words (47 ms); 160 reads 2,017 of them (14 ms) for
// an index of 11.2 bytes a name instead of 8.8. A part of another size is refused as stale.
inline constexpr uint32_t BLOCK_ENTRIES = 160;

// Where a part's header keeps the places of its block and folder tables and the folder
// count (little-endian 64-bit fields), and the tables' row sizes. The writer and reader use
// the rows' sizes; tests that damage a part on purpose find the tables through these.
namespace index_part_layout {
inline constexpr size_t BLOCK_TABLE_OFFSET_AT = 72;
inline constexpr size_t FOLDER_TABLE_OFFSET_AT = 80;
inline constexpr size_t FOLDER_COUNT_AT = 104;
inline constexpr uint64_t BLOCK_ROW_BYTES = 48;
inline constexpr uint64_t FOLDER_ROW_BYTES = 20;
}  // namespace index_part_layout

// Writes parts; keeps its buffers from one part to the next. One thread at a time.
class CPartWriter {
public:
    CPartWriter();
    ~CPartWriter();
    CPartWriter(const CPartWriter&) = delete;
    CPartWriter& operator=(const CPartWriter&) = delete;

    // Writes the part of names to fd (a new, empty file). Returns its signature (the header's
    // checksum, which covers the body's). Throws CFileException on a failed write.
    uint64_t Write(int fd, const std::string& path, int64_t catalogId, const CCatalogNames& names);
    // The distinct keys of the part written last (for the manifest's summary of it).
    const std::vector<uint32_t>& Keys() const;

private:
    struct CScratch;
    std::unique_ptr<CScratch> m_pScratch;
};

// A block of a part, its entries read from the catalog.
struct CPartEntry {
    uint32_t m_folder = 0;  // a folder's own number, a file's folder's
    bool m_bFolder = false;
    uint64_t m_size = 0;
    uint32_t m_nameOffset = 0;  // in CPartBlock::m_names
    uint32_t m_nameLength = 0;
    uint32_t m_attributes = 0;  // as stored, for the search's filter
    uint64_t m_writeTime = 0;   // FILETIME value
};

// What a block's records span, from its row of the block table.
struct CBlockSummary {
    uint64_t m_minFileSize = UINT64_MAX;  // UINT64_MAX and 0: the block holds no file
    uint64_t m_maxFileSize = 0;
    uint64_t m_minWriteTime = UINT64_MAX;  // of every entry, FILETIME values
    uint64_t m_maxWriteTime = 0;
};

struct CPartBlock {
    std::vector<CPartEntry> m_entries;
    std::u16string m_names;
    std::u16string_view Name(size_t i) const
    {
        return std::u16string_view(m_names).substr(m_entries[i].m_nameOffset, m_entries[i].m_nameLength);
    }
};

class CIndexPart {
public:
    CIndexPart() = default;
    ~CIndexPart();
    CIndexPart(const CIndexPart&) = delete;
    CIndexPart& operator=(const CIndexPart&) = delete;

    // Opens and maps path and checks its header against its size and catalogId. False (and
    // nothing open) when the file is not there or does not add up.
    bool Open(const std::string& path, int64_t catalogId);
    void Close();
    // The open file, for fstat.
    int Descriptor() const { return m_fd; }
    // What WriteIndexPart returned for this file.
    uint64_t Signature() const { return m_signature; }
    // Checks the body against the header's checksum (reads the whole file).
    bool VerifyBody() const;

    uint64_t EntryCount() const { return m_entryCount; }
    uint32_t BlockCount() const { return m_blockCount; }
    // Every key of the part's key table, ascending (for the manifest's summary of it).
    std::vector<uint32_t> Keys() const;

    // The blocks holding every key (sorted, no duplicates), in ascending order. False when
    // a list does not add up.
    bool CandidateBlocks(const std::vector<uint32_t>& keys, std::vector<uint32_t>& blocks) const;

    // The blocks a query of keys leaves (ascending), or every (true) when it does not narrow
    // them. False when a list does not add up.
    bool CandidateBlocks(const CKeyQuery& query, std::vector<uint32_t>& blocks, bool& every) const;

    // What block b's records span. A summary that does not add up
    // (a least value above the greatest), like a block past the last, rules out nothing.
    CBlockSummary Summary(uint32_t b) const;

    // Reads block b's entries from catalog (the catalog file the part was built from). False
    // when the part or the records do not add up.
    bool ReadBlock(uint32_t b, CCatalogRecords& catalog, CPartBlock& block) const;

    // The path of folder f as the one-catalog search shows it ("\\" for the top folder,
    // "\\a\\b\\" below it), its names read from catalog. False when it does not add up.
    bool FolderPath(uint32_t f, CCatalogRecords& catalog, std::u16string& path) const;

private:
    bool DecodeList(uint32_t index, std::vector<uint32_t>& out) const;

    int m_fd = -1;
    const unsigned char* m_pMap = nullptr;
    uint64_t m_nMapSize = 0;
    uint64_t m_entryCount = 0;
    uint32_t m_blockCount = 0;
    uint32_t m_trigramCount = 0;
    uint32_t m_blockEntries = 0;
    const unsigned char* m_pKeys = nullptr;
    const unsigned char* m_pListStarts = nullptr;
    const unsigned char* m_pLists = nullptr;
    uint64_t m_nListsSize = 0;
    uint32_t m_folderCount = 0;
    const unsigned char* m_pBlockTable = nullptr;
    const unsigned char* m_pFolderTable = nullptr;
    uint64_t m_signature = 0;
};
