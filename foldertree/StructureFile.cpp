#include "StructureFile.h"

#include "Archive.h"
#include "ArchiveException.h"
#include "FolderInfo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

void StoreStructure(CArchive& ar, const CStructureHeader& header, CFolderInfo& root)
{
    ar.WriteI64(header.m_folderTotal);
    ar.WriteI64(header.m_fileTotal);
    root.Serialize(ar);
}

CStructureHeader LoadStructureHeader(CArchive& ar)
{
    CStructureHeader header;
    header.m_folderTotal = ar.ReadI64();
    header.m_fileTotal = ar.ReadI64();
    return header;
}

CStructureHeader LoadStructureFile(const std::string& path, CFolderInfo& root)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw CFileException(CFileException::open, errno, path);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    CArchive ar(fd, CArchive::load, path, 256 * 1024);  // larger buffers read no faster
    const CStructureHeader header = LoadStructureHeader(ar);
    root.Serialize(ar);
    return header;
}
