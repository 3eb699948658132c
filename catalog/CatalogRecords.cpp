#include "CatalogRecords.h"

#include "ArchiveException.h"
#include "CatalogFormat.h"
#include "RecordReader.h"
#include "RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {
constexpr size_t FIRST_READ = size_t{4} * 1024;
constexpr size_t MAX_READ = size_t{256} * 1024;
static_assert(MAX_RECORD_BYTES < FIRST_READ);
}  // namespace

CCatalogRecords::CCatalogRecords() : m_pReader(std::make_unique<CRecordReader>()) {}

CCatalogRecords::~CCatalogRecords()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void CCatalogRecords::Forget()
{
    if (m_fd >= 0)
        ::close(m_fd);
    for (CWindow& window : m_windows) {
        window.m_nAt = 0;
        window.m_nLength = 0;
        window.m_bAtEnd = false;
    }
    m_fd = -1;
}

bool CCatalogRecords::Open(const std::string& path)
{
    Forget();
    // Records are read where an index says they lie: only a regular file has places. A FIFO
    // put where the catalog was must neither hang the search nor be read.
    int error = 0;
    m_fd = OpenRegularFile(path, error);
    if (m_fd < 0)
        errno = error;
    return m_fd >= 0;
}

bool CCatalogRecords::Share(const CCatalogRecords& other)
{
    Forget();
    if (other.m_fd < 0) {
        errno = EBADF;
        return false;
    }
    // pread takes no offset from the shared open file, so both read where they like.
    m_fd = ::fcntl(other.m_fd, F_DUPFD_CLOEXEC, 0);
    return m_fd >= 0;
}

void CCatalogRecords::Fill(CWindow& window, uint64_t at, size_t size)
{
    if (m_fd < 0)
        throw CArchiveException(CArchiveException::endOfFile);
    if (window.m_nCapacity < size) {
        // Room as it is asked for: a search that reads a few records of a catalog should
        // not pay for a window it never fills.
        window.m_pData = std::make_unique_for_overwrite<uint8_t[]>(size);
        window.m_nCapacity = size;
    }
    size_t length = 0;
    while (length < size) {
        const ssize_t n = ::pread(m_fd, window.m_pData.get() + length, size - length, off_t(at + length));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw CArchiveException(CArchiveException::endOfFile);
        if (n == 0)
            break;
        length += size_t(n);
    }
    window.m_nAt = at;
    window.m_nLength = length;
    window.m_nReadSize = size;
    window.m_bAtEnd = length < size;
}

const uint8_t* CCatalogRecords::Cover(uint64_t at, size_t bytes, size_t& available)
{
    ++m_nReads;
    CWindow* chosen = nullptr;
    CWindow* runsOn = nullptr;  // a window the bytes begin in but run on past
    for (CWindow& window : m_windows) {
        if (at < window.m_nAt || at - window.m_nAt > window.m_nLength)
            continue;
        if (window.m_bAtEnd || window.m_nLength - (at - window.m_nAt) >= bytes) {
            chosen = &window;
            break;
        }
        if (window.m_nLength > 0)
            runsOn = &window;
    }
    if (!chosen) {
        // A read that runs on past a window's end moves that window on, larger; any other
        // moves the window read least lately, small again.
        if (runsOn) {
            chosen = runsOn;
            Fill(*chosen, at, std::min(MAX_READ, 2 * chosen->m_nReadSize));
        } else {
            chosen = m_windows[0].m_nUsed <= m_windows[1].m_nUsed ? &m_windows[0] : &m_windows[1];
            Fill(*chosen, at, FIRST_READ);
        }
    }
    chosen->m_nUsed = m_nReads;
    const size_t offset = size_t(at - chosen->m_nAt);
    available = chosen->m_nLength - offset;
    return chosen->m_pData.get() + offset;
}

CStreamEntry CCatalogRecords::Record(uint64_t at, uint64_t* pNext)
{
    size_t available = 0;
    const uint8_t* data = Cover(at, MAX_RECORD_BYTES, available);
    CArchive ar(std::span<const uint8_t>(data, available));
    const CStreamEntry entry = m_pReader->Read(ar, at);
    if (pNext)
        *pNext = at + ar.Position();
    return entry;
}

uint32_t CCatalogRecords::Count(uint64_t at)
{
    size_t available = 0;
    const uint8_t* data = Cover(at, FILE_COUNT_BYTES, available);
    CArchive ar(std::span<const uint8_t>(data, available));
    return ReadFileCount(ar);
}
