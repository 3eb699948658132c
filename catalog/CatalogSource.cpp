#include "CatalogSource.h"

#include "ArchiveException.h"
#include "CatalogFormat.h"
#include "ExtensionBlock.h"
#include "RegularFile.h"
#include "WriteAll.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <memory>

namespace {
constexpr size_t COPY_BUFFER_BYTES = size_t{256} * 1024;
// More entries than any file system holds: a header claiming them is not a catalog's (the
// chance that random bytes pass is about one in 2^48).
constexpr int64_t MAX_STREAM_ENTRIES = int64_t(1) << 40;

// A folder's record at most: its record, its counts, its number of files.
constexpr uint64_t MAX_FOLDER_RECORD = MAX_RECORD_BYTES + FOLDER_COUNTS_BYTES + FILE_COUNT_BYTES;

// Reads up to size bytes, fewer only at the stream's end.
size_t ReadFully(int fd, uint8_t* data, size_t size, const std::string& path)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, data + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw CFileException(CFileException::read, errno, path);
        if (n == 0)
            break;
        got += size_t(n);
    }
    return got;
}

std::string TemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

// An unnamed file to read and write in folder: nothing is left behind, whatever ends the
// process.
int UnnamedTemporaryFile(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    std::string name = folder + "/qdx-stream-XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        throw CFileException(CFileException::open, errno, folder);
    ::unlink(name.c_str());
    return fd;
}

class CFdOwner {
public:
    explicit CFdOwner(int fd) : m_fd(fd) {}
    ~CFdOwner()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFdOwner(const CFdOwner&) = delete;
    CFdOwner& operator=(const CFdOwner&) = delete;
    int Get() const { return m_fd; }
    int Release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};
}  // namespace

uint64_t CCatalogSource::MaxCatalogBytes(int64_t folderTotal, int64_t fileTotal)
{
    // Both totals are at most MAX_STREAM_ENTRIES here: no overflow. The extension block
    // after the tree is kept with it.
    return CATALOG_HEADER_BYTES + (uint64_t(folderTotal) + 1) * MAX_FOLDER_RECORD +
           uint64_t(fileTotal) * MAX_RECORD_BYTES + StreamBlockAllowance(uint64_t(fileTotal));
}

void CCatalogSource::Open(const std::string& path)
{
    Close();
    m_strPath = path;
    // The kind is told from the opened descriptor, so nothing can be swapped in between; a
    // folder says what it is (EISDIR), not "access denied".
    struct stat st;
    int error = 0;
    const int fd = OpenWithoutWaiting(path, error, st);
    if (fd < 0)
        throw CFileException(CFileException::open, error, path);
    CFdOwner file(fd);
    if (S_ISREG(st.st_mode)) {
        m_nLength = uint64_t(st.st_size);
        if (m_nLength == 0) {
            // Files under /proc say they are empty and are not: one byte tells, taken
            // where it does not move the offset.
            uint8_t byte;
            ssize_t n;
            do
                n = ::pread(fd, &byte, 1, 0);
            while (n < 0 && errno == EINTR);
            if (n < 0)
                throw CFileException(CFileException::read, errno, path);
            m_bStream = n > 0;
        }
    } else if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
        m_bStream = true;
    } else {
        throw CFileException(CFileException::open, ERROR_NOT_REGULAR_FILE, path);
    }
    m_fd = file.Release();
}

void CCatalogSource::Settle(const std::atomic<bool>* stop)
{
    if (!m_bStream)
        return;
    uint8_t header[CATALOG_HEADER_BYTES];
    if (ReadFully(m_fd, header, CATALOG_HEADER_BYTES, m_strPath) < CATALOG_HEADER_BYTES)
        throw CArchiveException(CArchiveException::endOfFile);  // empty or cut short: no catalog
    const auto [folderTotal, fileTotal] = DecodeCatalogHeader(header);
    if (folderTotal < 0 || fileTotal < 0 || folderTotal > MAX_STREAM_ENTRIES || fileTotal > MAX_STREAM_ENTRIES)
        throw CArchiveException(CArchiveException::endOfFile);
    const std::string folder = TemporaryFolder();
    CFdOwner copy(UnnamedTemporaryFile(folder));
    WriteAll(copy.Get(), folder, header, CATALOG_HEADER_BYTES);
    // A catalog that keeps to its header ends before this; what a stream has beyond it
    // belongs to no catalog, so a stream that never ends is read no further.
    const uint64_t limit = MaxCatalogBytes(folderTotal, fileTotal);
    uint64_t length = CATALOG_HEADER_BYTES;
    const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(COPY_BUFFER_BYTES);
    while (length < limit) {
        if (stop && stop->load(std::memory_order_relaxed))
            throw CCancelledException();
        const size_t want = size_t(std::min<uint64_t>(COPY_BUFFER_BYTES, limit - length));
        ssize_t n = ::read(m_fd, buffer.get(), want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw CFileException(CFileException::read, errno, m_strPath);
        if (n == 0)
            break;
        WriteAll(copy.Get(), folder, buffer.get(), size_t(n));
        length += uint64_t(n);
    }
    if (::lseek(copy.Get(), 0, SEEK_SET) != 0)
        throw CFileException(CFileException::read, errno, folder);
    ::close(m_fd);
    m_fd = copy.Release();
    m_nLength = length;
    m_bStream = false;
}

void CCatalogSource::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_nLength = 0;
    m_bStream = false;
}
