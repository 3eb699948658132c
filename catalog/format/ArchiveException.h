#pragma once
// The errors of the archive and of the files under it.

#include <stdexcept>
#include <string>
#include <utility>

// A catalog's data ended inside a field, or the archive was used against its direction.
class CArchiveException : public std::runtime_error {
public:
    enum Cause { endOfFile, readOnly, writeOnly };

    explicit CArchiveException(Cause cause);
    Cause m_cause;
};

// A system call on a file failed; m_nErrno says why, m_strFileName which file.
class CFileException : public std::runtime_error {
public:
    enum Operation { open, read, write, rename };

    CFileException(Operation operation, int error, std::string fileName);
    Operation m_operation;
    int m_nErrno;
    std::string m_strFileName;
};

// A long job was asked to stop.
class CCancelledException : public std::runtime_error {
public:
    CCancelledException() : std::runtime_error("cancelled") {}
};

// A read ended by whoever the records were handed to, with a message for the user (a
// streamed search's name that its expression could not be tested on): the read fails with
// this message, not with a file's.
class CReadFailure : public std::runtime_error {
public:
    explicit CReadFailure(std::u16string message)
        : std::runtime_error("read ended by its reader"), m_strMessage(std::move(message))
    {}
    const std::u16string& Message() const { return m_strMessage; }

private:
    std::u16string m_strMessage;
};
