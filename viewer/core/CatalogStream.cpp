#include "CatalogStream.h"

#include "Archive.h"
#include "ArchiveException.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

namespace {
// As the tree reader's: large sequential reads.
constexpr size_t READ_BUFFER_BYTES = 256 * 1024;

class CFd {
public:
    explicit CFd(int fd) : m_fd(fd) {}
    ~CFd() { ::close(m_fd); }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// The fields of CFileInfo::Serialize, in its order; the access time, the reserved words and
// the short name are read past.
class CRecordReader {
public:
    explicit CRecordReader(CArchive& ar) : m_ar(ar) {}

    CStreamEntry Read()
    {
        CStreamEntry entry;
        entry.attributes = m_ar.ReadU32();
        entry.creationTime = ReadTime();
        ReadTime();  // access
        entry.lastWriteTime = ReadTime();
        const uint32_t high = m_ar.ReadU32();
        const uint32_t low = m_ar.ReadU32();
        entry.size = (uint64_t{high} << 32) | low;
        m_ar.ReadU32();                  // reserved
        m_ar.ReadU32();
        const size_t length = m_ar.ReadLine(m_name, MAX_FILE_NAME);
        m_ar.ReadLine(m_shortName, MAX_ALTERNATE_NAME);
        entry.name = std::u16string_view(m_name, length);
        return entry;
    }

private:
    FILETIME ReadTime()
    {
        FILETIME time;  // stored high half first
        time.dwHighDateTime = m_ar.ReadU32();
        time.dwLowDateTime = m_ar.ReadU32();
        return time;
    }

    CArchive& m_ar;
    char16_t m_name[MAX_FILE_NAME + 1];
    char16_t m_shortName[MAX_ALTERNATE_NAME + 1];
};

void Walk(CArchive& ar, CCatalogEvents& events, CStreamOutcome& outcome)
{
    CRecordReader records(ar);
    struct Frame {
        uint32_t left;   // subfolders still to read
        uint64_t bytes;  // the folder's total size so far
    };
    // One frame per open folder; each costs a head's bytes of the file, so the file's
    // size bounds the stack as it bounds the tree reader's.
    std::vector<Frame> stack;
    auto enter = [&] {
        const CStreamEntry entry = records.Read();
        const int64_t folders = ar.ReadI64();
        const int64_t files = ar.ReadI64();
        const uint32_t n = ar.ReadU32();
        events.EnterFolder(entry, folders, files);
        stack.push_back({n, 0});
    };
    enter();
    while (!stack.empty()) {
        if (stack.back().left > 0) {
            --stack.back().left;
            enter();
            continue;
        }
        const uint32_t m = ar.ReadU32();
        uint64_t bytes = stack.back().bytes;
        for (uint32_t i = 0; i < m; ++i) {
            const CStreamEntry file = records.Read();
            ++outcome.m_loadedFiles;
            bytes += file.size;
            events.File(file);
        }
        events.LeaveFolder();
        stack.pop_back();
        if (stack.empty()) {
            outcome.m_totalBytes = bytes;
            break;
        }
        stack.back().bytes += bytes;
        ++outcome.m_loadedFolders;
    }
}
}  // namespace

CStreamOutcome StreamCatalog(const std::string& path, CCatalogEvents& events)
{
    CStreamOutcome outcome;
    try {
        // As CCatalogReader::Open, so that a file that cannot be read gets the same text.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw CFileException(CFileException::open, errno, path);
        const CFd file(fd);
        struct stat st;
        if (::fstat(fd, &st) != 0)
            throw CFileException(CFileException::open, errno, path);
        if (S_ISDIR(st.st_mode))
            throw CFileException(CFileException::open, EISDIR, path);
        const uint64_t length = S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
        if (length == 0) {
            outcome.m_bEmpty = true;
        } else {
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
            CArchive ar(fd, CArchive::load, path, READ_BUFFER_BYTES);
            outcome.m_header = LoadStructureHeader(ar);
            Walk(ar, events, outcome);
        }
        outcome.m_status = LoadStatus::loaded;
    } catch (...) {
        outcome.m_status = ClassifyLoadError(outcome.m_strMessage);
    }
    return outcome;
}
