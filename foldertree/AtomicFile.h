#pragma once
// A file written under a temporary name beside its final place and renamed over it only
// when everything was written, so a failed or stopped write never leaves half a file and
// never touches an earlier file of the same name.

#include <string>

class CAtomicFile {
public:
    // Creates the temporary beside path. Throws CFileException(open) if it cannot.
    explicit CAtomicFile(std::string path);
    // Removes the temporary unless Commit succeeded.
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    int Descriptor() const { return m_fd; }
    const std::string& TemporaryPath() const { return m_strTempPath; }

    // Flushes the data to the disk and puts the file in its place. Throws CFileException
    // (write or rename); the temporary is gone either way.
    void Commit();

private:
    void Discard() noexcept;

    std::string m_strPath;
    std::string m_strTempPath;
    int m_fd = -1;
};
