#include "FileInfo.h"

#include "Archive.h"
#include "ArchiveException.h"
#include "CatalogFormat.h"
#include "TreeArena.h"

void CFileInfo::Serialize(CArchive& ar)
{
    WIN32_FIND_DATAW& fd = m_findData;
    if (ar.IsStoring()) {
        WriteRecord(ar, fd);
        return;
    }
    if (!ar.m_pArena)
        throw CArchiveException(CArchiveException::writeOnly);
    // A line that ends before any unit leaves the name as it was: a loaded record is blank,
    // so that is the empty name either way.
    char16_t longName[MAX_FILE_NAME + 1];
    char16_t shortName[MAX_ALTERNATE_NAME + 1];
    const CNameLengths lengths = ReadRecord(ar, fd, longName, shortName);
    fd.names = ar.m_pArena->Add({longName, lengths.m_long}, {shortName, lengths.m_short});
}
