/*
 * Holds what a one-catalog command shares while it runs: its two output streams, the loaded tree,
 * and a private copy of a catalog that came as a stream. ReadStreamOnce must run before anything
 * else opens the path, since it may replace that path with one naming the copy; Load and Folder
 * then work on the tree. The reporting methods write to the error stream and return the error
 * status, so a command can return their result directly. FailReading recognises the copy by its
 * path and reports the name the user gave.
 */
#include "QdxSession.h"

#include "ArchiveException.h"
#include "CatalogStream.h"
#include "NameCodec.h"
#include "PathNavigation.h"
#include "SearchResult.h"
#include "TerminalText.h"
#include "BrowseTexts.h"
#include "DamagedCatalog.h"

#include <string>

namespace {
// Reading through without looking: to check the catalog.
class CSkipAll final : public CCatalogEvents {
public:
    void EnterFolder(const CStreamEntry&, int64_t, int64_t) override {}
    void File(const CStreamEntry&) override {}
    void LeaveFolder() override {}
};

CStreamOutcome ReadThrough(const std::string& path)
{
    // The callbacks do nothing, so reading costs time but builds no tree; only the outcome
    // matters.
    CSkipAll none;
    return StreamCatalog(path, none);
}
}  // namespace

CQdxSession::CQdxSession(FILE* out, FILE* err, QdxReading reading)
    : m_out(out), m_err(err), m_bOutTerminal(IsTerminal(out)), m_bErrTerminal(IsTerminal(err)), m_reading(reading)
{}

// Decided by err alone: with out redirected to a file, messages on a terminal are escaped while
// the file still gets exact bytes.
std::string CQdxSession::ErrText(std::string_view bytes) const
{
    return m_bErrTerminal ? TerminalBytes(bytes) : std::string(bytes);
}

int CQdxSession::Usage(std::string_view problem)
{
    std::fprintf(m_err, "qdx: %s\n%s", ErrText(problem).c_str(), QDX_HELP_HINT);
    return QDX_EXIT_ERROR;
}

int CQdxSession::Fail(std::u16string_view text)
{
    std::string bytes = ErrText(EncodeNativeName(text));
    bytes += '\n';
    std::fwrite(bytes.data(), 1, bytes.size(), m_err);
    return QDX_EXIT_ERROR;
}

int CQdxSession::FailReading(const std::string& path, LoadStatus status, std::u16string_view message)
{
    // Other statuses arrive with a finished message; only a bad format needs the report built
    // here.
    if (status != LoadStatus::badFormat)
        return Fail(message);
    return Fail(DamagedCatalogMessage(path, path == m_strStreamCopy ? m_strStreamPath : std::string()));
}

int CQdxSession::UsageAfterReading(const std::string& path, std::string_view problem)
{
    const CStreamOutcome read = ReadThrough(path);
    return read.m_status != LoadStatus::loaded ? FailReading(path, read.m_status, read.m_strMessage) : Usage(problem);
}

int CQdxSession::FailAfterReading(const std::string& path, std::u16string_view text)
{
    const CStreamOutcome read = ReadThrough(path);
    return read.m_status != LoadStatus::loaded ? FailReading(path, read.m_status, read.m_strMessage) : Fail(text);
}

void CQdxSession::Line(std::u16string_view text, std::u16string_view tail)
{
    m_buffer = EncodeNativeName(text);
    if (m_bOutTerminal)
        m_buffer = TerminalBytes(m_buffer);
    // Added after the escaping, so the command's own tail reaches a terminal unchanged.
    m_buffer += EncodeNativeName(tail);
    m_buffer += '\n';
    std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_out);
}

bool CQdxSession::Load(const std::string& path)
{
    m_load = LoadCatalog(path);
    if (m_load.m_status == LoadStatus::loaded)
        return true;
    FailReading(path, m_load.m_status, m_load.m_strMessage);
    return false;
}

bool CQdxSession::ReadStreamOnce(std::string& path)
{
    try {
        m_stream.Open(path);
    } catch (const CFileException&) {
        return true;  // reported by the command's read, as for any file
    }
    // An ordinary file can be read again by its own path, so no copy is kept and path stays as
    // given.
    if (!m_stream.IsStream()) {
        m_stream.Close();
        return true;
    }
    try {
        m_stream.Settle();
    } catch (...) {
        // Called inside the handler because it is given no exception and has to look at the one in
        // flight.
        std::u16string message;
        const LoadStatus status = ClassifyLoadError(message);
        FailReading(path, status, message);
        return false;
    }
    m_strStreamPath = path;
    // This path works only while m_stream keeps the descriptor open, hence a member and not a
    // local.
    path = "/proc/self/fd/" + std::to_string(m_stream.Descriptor());
    m_strStreamCopy = path;
    return true;
}

CFolderInfo* CQdxSession::Folder(const std::optional<std::string>& path, bool& empty)
{
    empty = false;
    if (!m_load.m_pRoot) {
        if (!path) {
            // A catalog without a root is no error unless a PATH was asked for.
            empty = true;
            return nullptr;
        }
        Fail(TEXT_PATH_NOT_FOUND);
        return nullptr;
    }
    if (!path)
        return m_load.m_pRoot.get();
    CSearchResult target;
    if (!ResolvePath(*m_load.m_pRoot, Utf8ToUtf16(*path), target)) {
        Fail(TEXT_PATH_NOT_FOUND);
        return nullptr;
    }
    return target.m_pFolder;
}
