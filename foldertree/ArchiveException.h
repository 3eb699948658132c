#pragma once
// The errors of the archive and of the files under it.

#include <stdexcept>
#include <string>

// A structure file's data ended inside a field, or the archive was used against its direction.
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
