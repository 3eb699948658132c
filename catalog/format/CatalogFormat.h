#pragma once
// The catalog format's grammar, in one place: the header, a record (an entry's fixed fields
// and its two name lines), a folder's counts and a folder's number of files, each written
// and read here and nowhere else. docs/FORMAT.md gives the bytes.
//
// A catalog is the header, then the root's folder record. A folder record is the folder's
// own record, its counts (folders anywhere below, files, number of subfolders), the folder
// record of each subfolder in turn, then its number of files and the files' records. Those
// who put the pieces together (the tree's Serialize, the streaming walkers, the writer that
// follows a scan) know that order; nothing here knows a tree.
//
// Reading throws what the archive throws: CArchiveException (endOfFile) when the data ends
// inside a field or a name line.

#include "FindData.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

class CArchive;

// The header: the two totals a reader counts towards.
struct CCatalogHeader {
    int64_t m_folderTotal = 0;  // folders in the tree, the root not counted
    int64_t m_fileTotal = 0;    // files in the tree
};
inline constexpr size_t CATALOG_HEADER_BYTES = 16;
void WriteCatalogHeader(CArchive& ar, const CCatalogHeader& header);
CCatalogHeader ReadCatalogHeader(CArchive& ar);
// The header from its CATALOG_HEADER_BYTES bytes, for a reader that takes them itself.
CCatalogHeader DecodeCatalogHeader(const uint8_t* bytes);

// A record's fixed fields: attributes, three times, the size, two reserved words (a time or
// the size high half first), written and read in one step.
inline constexpr size_t FIXED_FIELD_BYTES = 11 * 4;
// Where the two reserved words lie in them (a catalog written here holds zeros there).
inline constexpr size_t RESERVED_FIELD_OFFSET = 36;
// The most bytes a record can take: its fixed fields and its two lines, each at most its
// limit and a CR with the unit it swallows.
inline constexpr size_t MAX_RECORD_BYTES = FIXED_FIELD_BYTES + 2 * (MAX_FILE_NAME + 2) + 2 * (MAX_ALTERNATE_NAME + 2);
// fd's fixed fields encoded at p, and decoded from p into fd (the names left as they are).
void EncodeFixedFields(const WIN32_FIND_DATAW& fd, uint8_t* p);
void DecodeFixedFields(const uint8_t* p, WIN32_FIND_DATAW& fd);

// A record: the fixed fields, the long name's line, the short name's line.
void WriteRecord(CArchive& ar, const WIN32_FIND_DATAW& fd);
// The bytes WriteRecord stores for these names.
size_t RecordBytes(std::u16string_view longName, std::u16string_view shortName);
// Reads a record: the fixed fields into fd (its names untouched), the long name into
// longName (room for MAX_FILE_NAME units) and the short one into shortName (room for
// MAX_ALTERNATE_NAME units). A null buffer: that line is read past, keeping nothing.
struct CNameLengths {
    size_t m_long = 0;
    size_t m_short = 0;
};
CNameLengths ReadRecord(CArchive& ar, WIN32_FIND_DATAW& fd, char16_t* longName, char16_t* shortName);

// What follows a folder's own record.
struct CFolderCounts {
    int64_t m_folders = 0;      // folders anywhere below it, as stored
    int64_t m_files = 0;        // as stored: its own files (a scanned tree's count)
    uint32_t m_subfolders = 0;  // folder records that follow
};
inline constexpr size_t FOLDER_COUNTS_BYTES = 8 + 8 + 4;
void WriteFolderCounts(CArchive& ar, const CFolderCounts& counts);
CFolderCounts ReadFolderCounts(CArchive& ar);

// A folder's head: its own record and its counts, everything before its subfolders. Its size
// depends on the names alone, so a writer knows the head's place before its totals.
void WriteFolderHead(CArchive& ar, const WIN32_FIND_DATAW& fd, const CFolderCounts& counts);
size_t FolderHeadBytes(std::u16string_view longName, std::u16string_view shortName);

// A folder's list of files: their number, then their records.
inline constexpr size_t FILE_COUNT_BYTES = 4;
void WriteFileCount(CArchive& ar, uint32_t files);
uint32_t ReadFileCount(CArchive& ar);
