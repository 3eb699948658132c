/*
 * Stores a structure in one pass, the header and then the root record, and reads the two header
 * totals back in the order they were written.
 */
#include "StructureFile.h"

#include "Archive.h"
#include "FolderInfo.h"

void StoreStructure(CArchive& ar, const CStructureHeader& header, CFolderInfo& root)
{
    StoreStructureHeader(ar, header);
    root.Serialize(ar);
}

void StoreStructureHeader(CArchive& ar, const CStructureHeader& header)
{
    ar.WriteI64(header.m_folderTotal);
    ar.WriteI64(header.m_fileTotal);
}

CStructureHeader LoadStructureHeader(CArchive& ar)
{
    CStructureHeader header;
    header.m_folderTotal = ar.ReadI64();
    header.m_fileTotal = ar.ReadI64();
    return header;
}
