#pragma once
// The structure file as a whole: a header of two totals, then the root folder record.

#include <cstdint>

class CArchive;
class CFolderInfo;

struct CStructureHeader {
    int64_t m_folderTotal = 0;  // folders in the tree, the root not counted
    int64_t m_fileTotal = 0;    // files in the tree
};

// Writes the header and the whole tree; the caller flushes the archive.
void StoreStructure(CArchive& ar, const CStructureHeader& header, CFolderInfo& root);
// The header alone (its size does not depend on the totals).
void StoreStructureHeader(CArchive& ar, const CStructureHeader& header);

CStructureHeader LoadStructureHeader(CArchive& ar);

// Opening a catalog file by its path is the viewer core's LoadCatalog (CatalogReader.h):
// the one way from a path to a tree or a clear error.
