/*
 * Decodes one record or count at a given file offset from a 64 KiB window. Record and Count first
 * have Cover place the window, then run a bounded CArchive over its bytes, so reads at nearby
 * ascending offsets mostly need no system call.
 */
#include "CatalogRecords.h"

#include "ArchiveException.h"
#include "RecordReader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {
constexpr size_t WINDOW_BYTES = 64 * 1024;
// More than any record takes: the fixed fields and two lines of their longest (each with
// a CR LF).
constexpr size_t MAX_RECORD_BYTES = CFileInfo::FIXED_FIELD_BYTES + 2 * (MAX_FILE_NAME + 2 + MAX_ALTERNATE_NAME + 2);
// A full window therefore holds more than four records of the greatest length.
static_assert(MAX_RECORD_BYTES < WINDOW_BYTES / 4);
}  // namespace

CCatalogRecords::CCatalogRecords()
    : m_pWindow(std::make_unique<uint8_t[]>(WINDOW_BYTES)), m_pReader(std::make_unique<CRecordReader>())
{
}

CCatalogRecords::~CCatalogRecords()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CCatalogRecords::Open(const std::string& path)
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Forget the old window, or offsets in the new file would be answered with the previous file's
    // bytes.
    m_nWindowAt = 0;
    m_nWindowLength = 0;
    m_bWindowAtEnd = false;
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return m_fd >= 0;
}

void CCatalogRecords::Cover(uint64_t at, size_t bytes)
{
    // With 65536 bytes held from 0, a Count at 65534 has only 2 of its 4 bytes, so the window is
    // reloaded from 65534, unless it already reaches the file's end.
    if (at >= m_nWindowAt && at - m_nWindowAt <= m_nWindowLength &&
        (m_bWindowAtEnd || m_nWindowLength - (at - m_nWindowAt) >= bytes))
        return;
    if (m_fd < 0)
        throw CArchiveException(CArchiveException::endOfFile);
    size_t length = 0;
    // pread may return less than asked, so only a return of 0 counts as the end.
    while (length < WINDOW_BYTES) {
        const ssize_t n = ::pread(m_fd, m_pWindow.get() + length, WINDOW_BYTES - length, off_t(at + length));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw CArchiveException(CArchiveException::endOfFile);
        if (n == 0)
            break;
        length += size_t(n);
    }
    m_nWindowAt = at;
    m_nWindowLength = length;
    m_bWindowAtEnd = length < WINDOW_BYTES;
}

CStreamEntry CCatalogRecords::Record(uint64_t at, uint64_t* pNext)
{
    Cover(at, MAX_RECORD_BYTES);
    const size_t offset = size_t(at - m_nWindowAt);
    CArchive ar(std::span<const uint8_t>(m_pWindow.get() + offset, m_nWindowLength - offset));
    const CStreamEntry entry = m_pReader->Read(ar, at);
    if (pNext)
        *pNext = at + ar.Position();
    return entry;
}

uint32_t CCatalogRecords::Count(uint64_t at)
{
    Cover(at, 4);
    const size_t offset = size_t(at - m_nWindowAt);
    CArchive ar(std::span<const uint8_t>(m_pWindow.get() + offset, m_nWindowLength - offset));
    return ar.ReadU32();
}
