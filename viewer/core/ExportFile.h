#pragma once
// An export file being written: bytes go to a temporary beside the chosen path
// (foldertree's CAtomicFile) through a buffer, and only Commit puts the file in place. A
// failed or abandoned export therefore never leaves half a file, and an earlier file of
// that name stays untouched until the new one is complete.

#include "AtomicFile.h"

#include <memory>
#include <string>
#include <string_view>

class CAnsiEncoder;

class CExportFile {
public:
    // Creates the temporary. Throws CFileException(open) when it cannot.
    explicit CExportFile(std::string path);
    // Without Commit, the temporary is removed and nothing else changes.
    ~CExportFile();
    CExportFile(const CExportFile&) = delete;
    CExportFile& operator=(const CExportFile&) = delete;

    // Appends bytes. Throws CFileException(write) when the system refuses them.
    void Write(std::string_view bytes);
    // Writes out the buffer and renames the file into place. Throws CFileException.
    void Commit();

    const std::string& Path() const { return m_strPath; }
    // The converter of this file's ANSI lines, made on first use.
    CAnsiEncoder& AnsiEncoder();

private:
    void FlushBuffer();

    std::string m_strPath;
    CAtomicFile m_file;
    std::string m_buffer;
    std::unique_ptr<CAnsiEncoder> m_pAnsi;
};
