#pragma once
// A file written aside and put in its place only when everything was written, so a failed,
// stopped or killed write never leaves half a file and never touches an earlier file of the
// same name.
//
// The data goes into an unnamed file in the result's folder (O_TMPFILE). Commit links it in
// under a short hidden name and renames that over the result, so no result name is too long
// for its temporary and a process killed at any moment leaves no temporary behind. On a file
// system without unnamed files (or when a test says so: FolderTreeTestOptions.h), a named
// temporary is used instead; it is locked while in use, and the next write to the same
// result removes one that a killed process left.
//
// The result path may be a symbolic link: the file it points to is replaced and the link
// stays. A replaced file keeps its permission bits (and its owner and group where the process
// may set them); a new file gets 0666 less the umask.
//
// Only a regular file is ever replaced: a result that is (or whose links lead to) a device, a
// FIFO, a socket or a folder is refused, so /dev/null stays a device. A writer may also name
// the files it reads; a result that is one of them (the same file, by any name) is refused
// before anything is written.

#include "ProgramErrors.h"

#include <string>
#include <vector>

class CAtomicFile {
public:
    // Prepares the temporary beside path. Throws CFileException(open) with the system's
    // reason when the result could not be written: an empty path (ENOENT), a folder (EISDIR),
    // anything else that is not a regular file (ERROR_NOT_REGULAR_FILE), one of sources
    // (ERROR_SAME_AS_SOURCE; sources that do not exist are passed over), a missing folder, a
    // file or folder without write access, a full disk.
    explicit CAtomicFile(std::string path, const std::vector<std::string>& sources = {});
    // Removes the temporary unless Commit succeeded.
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    int Descriptor() const { return m_fd; }

    // Flushes the data to the disk and puts the file in its place. Throws CFileException
    // (write or rename); the temporary is gone either way.
    void Commit();

private:
    void CreateNamedTemporary();
    void CopyOwnerAndMode();
    void Discard() noexcept;
    [[noreturn]] void Fail(int operation, int error);

    std::string m_strPath;        // as given; what errors name
    std::string m_strTarget;      // symbolic links resolved
    std::string m_strDir;         // folder of the target, with a trailing "/" unless empty
    std::string m_strBase;        // name of the target inside m_strDir
    std::string m_strTempPrefix;  // every temporary's name begins so: ".", the name cut to fit, "~"
    std::string m_strTempPath;
    int m_fd = -1;
    bool m_bTargetExists = false;
    unsigned m_targetMode = 0;
    unsigned m_targetUid = 0;
    unsigned m_targetGid = 0;
};
