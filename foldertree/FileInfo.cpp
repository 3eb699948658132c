#include "FileInfo.h"

#include "Archive.h"
#include "ArchiveException.h"
#include "LittleEndian.h"
#include "TreeArena.h"

namespace {
// A stored time stamp is high half first.
void PutTime(uint8_t* p, const FILETIME& t)
{
    PutU32(p, t.dwHighDateTime);
    PutU32(p + 4, t.dwLowDateTime);
}

FILETIME TimeAt(const uint8_t* p) { return {GetU32(p + 4), GetU32(p)}; }
}  // namespace

void CFileInfo::Serialize(CArchive& ar)
{
    WIN32_FIND_DATAW& fd = m_findData;
    if (ar.IsStoring()) {
        uint8_t fixed[FIXED_FIELD_BYTES];
        EncodeFixedFields(fd, fixed);
        ar.WriteBytes(fixed);
        ar.WriteLine(fd.cFileName());
        ar.WriteLine(fd.cAlternateFileName());
        return;
    }
    if (!ar.m_pArena)
        throw CArchiveException(CArchiveException::writeOnly);
    DecodeFixedFields(ar.ReadBytes(FIXED_FIELD_BYTES), fd);
    // A line that ends before any unit leaves the name as it was: a loaded record is blank,
    // so that is the empty name either way.
    char16_t longName[MAX_FILE_NAME + 1];
    char16_t shortName[MAX_ALTERNATE_NAME + 1];
    const size_t longLen = ar.ReadLine(longName, MAX_FILE_NAME);
    const size_t shortLen = ar.ReadLine(shortName, MAX_ALTERNATE_NAME);
    fd.names = ar.m_pArena->Add({longName, longLen}, {shortName, shortLen});
}

void CFileInfo::EncodeFixedFields(const WIN32_FIND_DATAW& fd, uint8_t* p)
{
    PutU32(p, fd.dwFileAttributes);
    PutTime(p + 4, fd.ftCreationTime);
    PutTime(p + 12, fd.ftLastAccessTime);
    PutTime(p + 20, fd.ftLastWriteTime);
    PutU32(p + 28, fd.nFileSizeHigh);
    PutU32(p + 32, fd.nFileSizeLow);
    PutU32(p + 36, fd.dwReserved0);
    PutU32(p + 40, fd.dwReserved1);
}

void CFileInfo::DecodeFixedFields(const uint8_t* p, WIN32_FIND_DATAW& fd)
{
    fd.dwFileAttributes = GetU32(p);
    fd.ftCreationTime = TimeAt(p + 4);
    fd.ftLastAccessTime = TimeAt(p + 12);
    fd.ftLastWriteTime = TimeAt(p + 20);
    fd.nFileSizeHigh = GetU32(p + 28);
    fd.nFileSizeLow = GetU32(p + 32);
    fd.dwReserved0 = GetU32(p + 36);
    fd.dwReserved1 = GetU32(p + 40);
}
