#pragma once
// The structure file as a whole: a header of two totals, then the root folder record.

#include <cstdint>
#include <string>

class CArchive;
class CFolderInfo;

struct CStructureHeader {
    int64_t m_folderTotal = 0;  // folders in the tree, the root not counted
    int64_t m_fileTotal = 0;    // files in the tree
};

// Writes the header and the whole tree; the caller flushes the archive.
void StoreStructure(CArchive& ar, const CStructureHeader& header, CFolderInfo& root);

CStructureHeader LoadStructureHeader(CArchive& ar);

// Opens path, reads the header and the tree into the blank root. Throws CFileException
// when the file cannot be opened or read, CArchiveException when its data ends early
// (the records read so far stay in root).
CStructureHeader LoadStructureFile(const std::string& path, CFolderInfo& root);
