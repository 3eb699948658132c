/*
 * Gathers written bytes in one buffer and drains it either into a caller's stdio stream or, by
 * descriptor, into the atomic file's temporary. The constructor used fixes the route: m_pStream
 * marks a stream, otherwise m_file is engaged. Write drains as the buffer fills; Commit must come
 * last, as it drains the rest before flushing or committing.
 */
#include "ExportFile.h"

#include "AnsiEncoder.h"
#include "ArchiveException.h"

#include <unistd.h>

#include <cerrno>

namespace {
constexpr size_t BUFFER_BYTES = size_t{64} * 1024;
}

CExportFile::CExportFile(std::string path, const std::vector<std::string>& sources) : m_strPath(path)
{
    m_file.emplace(std::move(path), sources);
    m_buffer.reserve(BUFFER_BYTES);
}

CExportFile::CExportFile(FILE* stream, std::string name) : m_strPath(std::move(name)), m_pStream(stream)
{
    m_buffer.reserve(BUFFER_BYTES);
}

CExportFile::~CExportFile() = default;

CAnsiEncoder& CExportFile::AnsiEncoder()
{
    if (!m_pAnsi)
        m_pAnsi = std::make_unique<CAnsiEncoder>();
    return *m_pAnsi;
}

void CExportFile::Write(std::string_view bytes)
{
    // Draining first keeps the buffer within its reserve: with 60,000 bytes held, 10,000 more
    // would pass 65,536. A single piece above that size is drained right after it is appended.
    if (m_buffer.size() + bytes.size() > BUFFER_BYTES)
        FlushBuffer();
    m_buffer.append(bytes);
    if (m_buffer.size() >= BUFFER_BYTES)
        FlushBuffer();
}

void CExportFile::FlushBuffer()
{
    if (m_pStream) {
        errno = 0;
        if (std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_pStream) != m_buffer.size())
            throw CFileException(CFileException::write, errno != 0 ? errno : EIO, m_strPath);
        m_buffer.clear();
        return;
    }
    const char* p = m_buffer.data();
    size_t left = m_buffer.size();
    while (left > 0) {
        const ssize_t n = ::write(m_file->Descriptor(), p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw CFileException(CFileException::write, errno, m_strPath);
        }
        // Without this, a write that takes nothing would loop forever.
        if (n == 0)
            throw CFileException(CFileException::write, ENOSPC, m_strPath);
        p += n;
        left -= size_t(n);
    }
    m_buffer.clear();
}

void CExportFile::Commit()
{
    FlushBuffer();
    if (m_pStream) {
        errno = 0;
        if (std::fflush(m_pStream) != 0)
            throw CFileException(CFileException::write, errno != 0 ? errno : EIO, m_strPath);
        return;
    }
    m_file->Commit();
}
