#include "Archive.h"

#include "ArchiveException.h"
#include "LittleEndian.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <stdexcept>

CArchive::CArchive(int fd, Mode mode, std::string fileName, size_t bufferSize)
    : m_mode(mode), m_fd(fd), m_strFileName(std::move(fileName)), m_buffer(bufferSize < 16 ? 16 : bufferSize)
{
    if (mode == load) {
        m_pBase = m_pCur = m_pEnd = m_buffer.data();
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            m_nSourceSize = uint64_t(st.st_size);
            m_bSizeKnown = true;
        }
    }
}

CArchive::CArchive(std::span<const uint8_t> data)
    : m_mode(load), m_pBase(data.data()), m_pCur(data.data()), m_pEnd(data.data() + data.size()),
      m_nSourceSize(data.size()), m_bSizeKnown(true), m_bEof(true)
{}

CArchive::CArchive(std::vector<uint8_t>& sink, size_t bufferSize)
    : m_mode(store), m_buffer(bufferSize < 16 ? 16 : bufferSize), m_pSink(&sink)
{
    sink.clear();
}

void CArchive::RequireLoading() const
{
    if (m_mode != load)
        throw CArchiveException(CArchiveException::writeOnly);
}

void CArchive::RequireStoring() const
{
    if (m_mode != store)
        throw CArchiveException(CArchiveException::readOnly);
}

// ---- storing ----

void CArchive::Flush()
{
    RequireStoring();
    if (m_pStopRequest && m_pStopRequest->load(std::memory_order_relaxed))
        throw CCancelledException();
    if (m_pSink) {
        m_pSink->insert(m_pSink->end(), m_buffer.begin(), m_buffer.begin() + ptrdiff_t(m_nFill));
        m_nFlushed += m_nFill;
        m_nFill = 0;
        return;
    }
    const uint8_t* p = m_buffer.data();
    size_t left = m_nFill;
    while (left > 0) {
        ssize_t n = ::write(m_fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw CFileException(CFileException::write, errno, m_strFileName);
        }
        p += n;
        left -= size_t(n);
    }
    if (m_bStartWriteback && m_nFill > 0)
        ::sync_file_range(m_fd, off64_t(m_nFlushed), off64_t(m_nFill), SYNC_FILE_RANGE_WRITE);  // a hint only
    m_nFlushed += m_nFill;
    m_nFill = 0;
}

uint64_t CArchive::Reserve(size_t size)
{
    RequireStoring();
    const uint64_t at = StoredSize();
    while (size > 0) {
        if (m_nFill == m_buffer.size())
            Flush();
        const size_t n = std::min(size, m_buffer.size() - m_nFill);
        std::memset(m_buffer.data() + m_nFill, 0, n);
        m_nFill += n;
        size -= n;
    }
    return at;
}

void CArchive::Overwrite(uint64_t at, std::span<const uint8_t> bytes)
{
    RequireStoring();
    if (at + bytes.size() > StoredSize())
        throw std::logic_error("CArchive::Overwrite past the stored bytes");
    // The part still in the buffer.
    if (at + bytes.size() > m_nFlushed) {
        const size_t skip = at < m_nFlushed ? size_t(m_nFlushed - at) : 0;
        std::memcpy(m_buffer.data() + (at + skip - m_nFlushed), bytes.data() + skip, bytes.size() - skip);
        bytes = bytes.first(skip);
    }
    if (bytes.empty())
        return;
    if (m_pSink) {
        std::memcpy(m_pSink->data() + at, bytes.data(), bytes.size());
        return;
    }
    // The part already in the file.
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(m_fd, bytes.data(), bytes.size(), off_t(at));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw CFileException(CFileException::write, errno, m_strFileName);
        }
        bytes = bytes.subspan(size_t(n));
        at += uint64_t(n);
    }
}

void CArchive::WriteU32(uint32_t value)
{
    uint8_t bytes[4];
    PutU32(bytes, value);
    WriteBytes(bytes);
}

void CArchive::WriteI64(int64_t value)
{
    uint8_t bytes[8];
    PutU64(bytes, uint64_t(value));
    WriteBytes(bytes);
}

void CArchive::WriteBytes(std::span<const uint8_t> bytes)
{
    RequireStoring();
    while (!bytes.empty()) {
        if (m_nFill == m_buffer.size())
            Flush();
        const size_t n = std::min(bytes.size(), m_buffer.size() - m_nFill);
        std::memcpy(m_buffer.data() + m_nFill, bytes.data(), n);
        m_nFill += n;
        bytes = bytes.subspan(n);
    }
}

void CArchive::WriteLine(std::u16string_view text)
{
    RequireStoring();
    if constexpr (std::endian::native == std::endian::little) {
        // Names are short: nearly always the whole line fits at once.
        if (m_buffer.size() - m_nFill >= 2 * text.size() + 2) {
            uint8_t* p = m_buffer.data() + m_nFill;
            if (!text.empty())  // an empty view may have no data at all
                std::memcpy(p, text.data(), 2 * text.size());
            p[2 * text.size()] = 0x0A;
            p[2 * text.size() + 1] = 0;
            m_nFill += 2 * text.size() + 2;
            return;
        }
    }
    for (char16_t unit : text) {
        if (m_buffer.size() - m_nFill < 2)
            Flush();
        m_buffer[m_nFill++] = uint8_t(unit);
        m_buffer[m_nFill++] = uint8_t(unit >> 8);
    }
    const uint8_t lineFeed[] = {0x0A, 0x00};
    WriteBytes(lineFeed);
}

// ---- loading ----

namespace {

// How many of the units at p (UTF-16LE) come before the first line feed or carriage return;
// units when none does.
size_t UnitsBeforeLineEnd(const uint8_t* p, size_t units)
{
    size_t i = 0;
#if defined(__SSE2__)
    // Eight units at a time: most names are longer than that.
    const __m128i lf = _mm_set1_epi16(u'\n'), cr = _mm_set1_epi16(u'\r');
    for (; i + 8 <= units; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i));
        const int ends = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, lf), _mm_cmpeq_epi16(v, cr)));
        if (ends != 0)
            return i + size_t(std::countr_zero(unsigned(ends))) / 2;
    }
#endif
    for (; i < units; ++i) {
        const auto unit = char16_t(p[2 * i] | (p[2 * i + 1] << 8));
        if (unit == u'\n' || unit == u'\r')
            return i;
    }
    return units;
}

void CopyUnits(char16_t* to, const uint8_t* p, size_t units)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(to, p, 2 * units);
    } else {
        for (size_t i = 0; i < units; ++i)
            to[i] = char16_t(p[2 * i] | (p[2 * i + 1] << 8));
    }
}

}  // namespace

bool CArchive::Refill(size_t need)
{
    size_t have = size_t(m_pEnd - m_pCur);
    if (have >= need)
        return true;
    if (m_bEof)
        return false;
    if (m_pStopRequest && m_pStopRequest->load(std::memory_order_relaxed))
        throw CCancelledException();
    // Keep the unread tail, then fill the rest of the buffer (grown for a field larger than
    // it, which only a small buffer meets).
    m_nConsumedBefore += uint64_t(m_pCur - m_buffer.data());
    if (need > m_buffer.size()) {
        std::vector<uint8_t> larger(need);
        std::memcpy(larger.data(), m_pCur, have);
        m_buffer.swap(larger);
        m_pBase = m_buffer.data();
    } else {
        std::memmove(m_buffer.data(), m_pCur, have);
    }
    uint8_t* base = m_buffer.data();
    m_pCur = base;
    m_pEnd = base + have;
    while (size_t(m_pEnd - m_pCur) < need && !m_bEof) {
        size_t room = m_buffer.size() - size_t(m_pEnd - base);
        ssize_t n = ::read(m_fd, const_cast<uint8_t*>(m_pEnd), room);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw CFileException(CFileException::read, errno, m_strFileName);
        }
        if (n == 0)
            m_bEof = true;
        m_pEnd += n;
    }
    return size_t(m_pEnd - m_pCur) >= need;
}

uint32_t CArchive::ReadU32() { return GetU32(ReadBytes(4)); }
int64_t CArchive::ReadI64() { return int64_t(GetU64(ReadBytes(8))); }

void CArchive::Need(size_t bytes)
{
    if (size_t(m_pEnd - m_pCur) < bytes && !Refill(bytes))
        throw CArchiveException(CArchiveException::endOfFile);
}

template <bool KEEP> size_t CArchive::TakeLine(char16_t* buffer, size_t limit)
{
    RequireLoading();
    size_t taken = 0;
    for (;;) {
        // A line always ends in its line feed: data that stops before it was cut off.
        Need(2);
        // Scan the buffered units, up to the limit, without further bounds checks.
        const uint8_t* p = m_pCur;
        const size_t units = std::min(size_t(m_pEnd - p) / 2, limit - taken);
        const size_t text = UnitsBeforeLineEnd(p, units);
        if constexpr (KEEP)
            CopyUnits(buffer + taken, p, text);
        taken += text;
        p += 2 * text;
        if (text < units) {
            m_pCur = p + 2;
            if (p[0] == u'\r' && p[1] == 0) {
                // The unit after a CR belongs to the line end, whatever it is.
                Need(2);
                m_pCur += 2;
            }
            return taken;
        }
        m_pCur = p;
        if (taken == limit) {
            // The line's rest, or at least its line feed, is still to come. A line of exactly
            // the limit still ends here, with its own line end; only a longer line's rest is
            // left for the next read (else a name of 259 units put every later field out of
            // step).
            Need(2);
            if (m_pCur[1] == 0 && (m_pCur[0] == u'\n' || m_pCur[0] == u'\r')) {
                const bool cr = m_pCur[0] == u'\r';
                m_pCur += 2;
                if (cr) {
                    Need(2);
                    m_pCur += 2;
                }
            }
            return taken;
        }
    }
}

size_t CArchive::ReadLine(char16_t* buffer, size_t limit) { return TakeLine<true>(buffer, limit); }
void CArchive::SkipLine(size_t limit) { TakeLine<false>(nullptr, limit); }

void CArchive::Skip(size_t bytes)
{
    RequireLoading();
    Need(bytes);
    m_pCur += bytes;
}

const uint8_t* CArchive::ReadBytes(size_t bytes)
{
    RequireLoading();
    if (bytes > MAX_READ_BYTES)
        throw std::logic_error("CArchive::ReadBytes: more than MAX_READ_BYTES");
    Need(bytes);
    const uint8_t* p = m_pCur;
    m_pCur += bytes;
    return p;
}

uint64_t CArchive::Position() const { return m_nConsumedBefore + uint64_t(m_pCur - m_pBase); }

uint64_t CArchive::BytesLeft() const
{
    const uint64_t buffered = uint64_t(m_pEnd - m_pCur);
    if (m_bEof)
        return buffered;
    if (!m_bSizeKnown)
        return buffered;  // unknown source: trust nothing beyond what is in hand
    const uint64_t pos = Position();
    return m_nSourceSize > pos ? m_nSourceSize - pos : buffered;
}
