/*
 * Builds the message texts of the archive and file exceptions once, at construction, and hands
 * them to std::runtime_error, while the cause, operation and error number stay in members for code
 * that must branch on them.
 */
#include "ArchiveException.h"

#include "SystemErrorText.h"

namespace {
const char* CauseText(CArchiveException::Cause cause)
{
    switch (cause) {
    case CArchiveException::endOfFile:
        return "unexpected end of file";
    case CArchiveException::readOnly:
        return "archive is loading, cannot store";
    case CArchiveException::writeOnly:
        return "archive is storing, cannot load";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return "archive error";
}

std::string FileErrorText(CFileException::Operation operation, int error, const std::string& name)
{
    const char* verb = "";
    switch (operation) {
    case CFileException::open:
        verb = "Failed to open file:";
        break;
    case CFileException::read:
        verb = "Failed to read file:";
        break;
    case CFileException::write:
        verb = "Failed to write file:";
        break;
    case CFileException::rename:
        verb = "Failed to replace file:";
        break;
    }
    return std::string(verb) + name + " (" + SystemErrorText(error) + ")";
}
}  // namespace

CArchiveException::CArchiveException(Cause cause) : std::runtime_error(CauseText(cause)), m_cause(cause) {}

// The base class is initialised before the members, so the text is built from fileName before it
// is moved from.
CFileException::CFileException(Operation operation, int error, std::string fileName)
    : std::runtime_error(FileErrorText(operation, error, fileName)), m_operation(operation), m_nErrno(error),
      m_strFileName(std::move(fileName))
{}
