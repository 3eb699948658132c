#include "FileInfo.h"

#include "Archive.h"
#include "ArchiveException.h"
#include "NamePool.h"

namespace {
// A stored time stamp is high half first.
void StoreTime(CArchive& ar, const FILETIME& t)
{
    ar.WriteU32(t.dwHighDateTime);
    ar.WriteU32(t.dwLowDateTime);
}

void LoadTime(CArchive& ar, FILETIME& t)
{
    t.dwHighDateTime = ar.ReadU32();
    t.dwLowDateTime = ar.ReadU32();
}
}  // namespace

void CFileInfo::Serialize(CArchive& ar)
{
    WIN32_FIND_DATAW& fd = m_findData;
    if (ar.IsStoring()) {
        ar.WriteU32(fd.dwFileAttributes);
        StoreTime(ar, fd.ftCreationTime);
        StoreTime(ar, fd.ftLastAccessTime);
        StoreTime(ar, fd.ftLastWriteTime);
        ar.WriteU32(fd.nFileSizeHigh);
        ar.WriteU32(fd.nFileSizeLow);
        ar.WriteU32(fd.dwReserved0);
        ar.WriteU32(fd.dwReserved1);
        ar.WriteLine(fd.cFileName());
        ar.WriteLine(fd.cAlternateFileName());
        return;
    }
    if (!ar.m_pNamePool)
        throw CArchiveException(CArchiveException::writeOnly);
    fd.dwFileAttributes = ar.ReadU32();
    LoadTime(ar, fd.ftCreationTime);
    LoadTime(ar, fd.ftLastAccessTime);
    LoadTime(ar, fd.ftLastWriteTime);
    fd.nFileSizeHigh = ar.ReadU32();
    fd.nFileSizeLow = ar.ReadU32();
    fd.dwReserved0 = ar.ReadU32();
    fd.dwReserved1 = ar.ReadU32();
    // A line that ends before any unit leaves the name as it was: a loaded record is blank,
    // so that is the empty name either way.
    char16_t longName[MAX_FILE_NAME + 1];
    char16_t shortName[MAX_ALTERNATE_NAME + 1];
    const size_t longLen = ar.ReadLine(longName, MAX_FILE_NAME);
    const size_t shortLen = ar.ReadLine(shortName, MAX_ALTERNATE_NAME);
    fd.names = ar.m_pNamePool->Add({longName, longLen}, {shortName, shortLen});
}
