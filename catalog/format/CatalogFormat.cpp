/*
 * Turns the catalog's header, records and counts into bytes through a CArchive and back. Each
 * writer has a reader that takes the same fields in the same order. No field carries a tag, so the
 * archive's position alone decides what the next bytes mean, and one call out of step misreads
 * what follows.
 */
#include "CatalogFormat.h"

#include "Archive.h"
#include "LittleEndian.h"

namespace {
// A stored time stamp is high half first.
void PutTime(uint8_t* p, const FILETIME& t)
{
    PutU32(p, t.dwHighDateTime);
    PutU32(p + 4, t.dwLowDateTime);
}

// FILETIME declares its low half first, so the halves swap here: the low one comes from p + 4.
FILETIME TimeAt(const uint8_t* p) { return {GetU32(p + 4), GetU32(p)}; }
}  // namespace

void WriteCatalogHeader(CArchive& ar, const CCatalogHeader& header)
{
    ar.WriteI64(header.m_folderTotal);
    ar.WriteI64(header.m_fileTotal);
}

CCatalogHeader ReadCatalogHeader(CArchive& ar)
{
    CCatalogHeader header;
    header.m_folderTotal = ar.ReadI64();
    header.m_fileTotal = ar.ReadI64();
    return header;
}

// Must keep the layout ReadCatalogHeader reads: folders in bytes 0 to 7, files in 8 to 15.
CCatalogHeader DecodeCatalogHeader(const uint8_t* bytes)
{
    return {.m_folderTotal = int64_t(GetU64(bytes)), .m_fileTotal = int64_t(GetU64(bytes + 8))};
}

// Fills bytes 0 to 43 of p; an offset changed here must change in DecodeFixedFields too.
void EncodeFixedFields(const WIN32_FIND_DATAW& fd, uint8_t* p)
{
    PutU32(p, fd.dwFileAttributes);
    PutTime(p + 4, fd.ftCreationTime);
    PutTime(p + 12, fd.ftLastAccessTime);
    PutTime(p + 20, fd.ftLastWriteTime);
    PutU32(p + 28, fd.nFileSizeHigh);
    PutU32(p + 32, fd.nFileSizeLow);
    PutU32(p + RESERVED_FIELD_OFFSET, fd.dwReserved0);
    PutU32(p + RESERVED_FIELD_OFFSET + 4, fd.dwReserved1);
}

void DecodeFixedFields(const uint8_t* p, WIN32_FIND_DATAW& fd)
{
    fd.dwFileAttributes = GetU32(p);
    fd.ftCreationTime = TimeAt(p + 4);
    fd.ftLastAccessTime = TimeAt(p + 12);
    fd.ftLastWriteTime = TimeAt(p + 20);
    fd.nFileSizeHigh = GetU32(p + 28);
    fd.nFileSizeLow = GetU32(p + 32);
    fd.dwReserved0 = GetU32(p + RESERVED_FIELD_OFFSET);
    fd.dwReserved1 = GetU32(p + RESERVED_FIELD_OFFSET + 4);
}

void WriteRecord(CArchive& ar, const WIN32_FIND_DATAW& fd)
{
    uint8_t fixed[FIXED_FIELD_BYTES];
    EncodeFixedFields(fd, fixed);
    ar.WriteBytes(fixed);
    ar.WriteLine(fd.cFileName());
    ar.WriteLine(fd.cAlternateFileName());
}

// Names of 5 and 0 units give 44 + 12 + 2 = 58 bytes: an empty name still costs its line feed.
size_t RecordBytes(std::u16string_view longName, std::u16string_view shortName)
{
    // Each name is a line of UTF-16 units ended by a line feed.
    return FIXED_FIELD_BYTES + 2 * (longName.size() + 1) + 2 * (shortName.size() + 1);
}

CNameLengths ReadRecord(CArchive& ar, WIN32_FIND_DATAW& fd, char16_t* longName, char16_t* shortName)
{
    // Decoded at once, because the bytes ReadBytes returns are valid only until the name lines are
    // read.
    DecodeFixedFields(ar.ReadBytes(FIXED_FIELD_BYTES), fd);
    // A name that is read past keeps length 0, the same as an empty one.
    CNameLengths lengths;
    if (longName)
        lengths.m_long = ar.ReadLine(longName, MAX_FILE_NAME);
    else
        ar.SkipLine(MAX_FILE_NAME);
    if (shortName)
        lengths.m_short = ar.ReadLine(shortName, MAX_ALTERNATE_NAME);
    else
        ar.SkipLine(MAX_ALTERNATE_NAME);
    return lengths;
}

void WriteFolderCounts(CArchive& ar, const CFolderCounts& counts)
{
    ar.WriteI64(counts.m_folders);
    ar.WriteI64(counts.m_files);
    ar.WriteU32(counts.m_subfolders);
}

CFolderCounts ReadFolderCounts(CArchive& ar)
{
    CFolderCounts counts;
    counts.m_folders = ar.ReadI64();
    counts.m_files = ar.ReadI64();
    counts.m_subfolders = ar.ReadU32();
    return counts;
}

void WriteFolderHead(CArchive& ar, const WIN32_FIND_DATAW& fd, const CFolderCounts& counts)
{
    WriteRecord(ar, fd);
    WriteFolderCounts(ar, counts);
}

// Must match what WriteFolderHead stores: names that make a 58-byte record make a 78-byte head.
size_t FolderHeadBytes(std::u16string_view longName, std::u16string_view shortName)
{
    return RecordBytes(longName, shortName) + FOLDER_COUNTS_BYTES;
}

void WriteFileCount(CArchive& ar, uint32_t files) { ar.WriteU32(files); }

uint32_t ReadFileCount(CArchive& ar) { return ar.ReadU32(); }
