#pragma once
// An export file being written: bytes go to a temporary beside the chosen path
// (foldertree's CAtomicFile) through a buffer, and only Commit puts the file in place. A
// failed or abandoned export therefore never leaves half a file, and an earlier file of
// that name stays untouched until the new one is complete. The same bytes can go to an
// open stream instead (the qdx command's "-o -"), where they are written as they come.

#include "AtomicFile.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CAnsiEncoder;

class CExportFile {
public:
    // Creates the temporary. Throws CFileException(open) when it cannot, also when path is
    // not a regular file or is one of sources, the files the export is made from (see
    // CAtomicFile).
    explicit CExportFile(std::string path, const std::vector<std::string>& sources = {});
    // Writes into stream, which stays open and is not owned; name is what errors call it.
    CExportFile(FILE* stream, std::string name);
    // Without Commit, the temporary is removed and nothing else changes.
    ~CExportFile();
    CExportFile(const CExportFile&) = delete;
    CExportFile& operator=(const CExportFile&) = delete;

    // Appends bytes. Throws CFileException(write) when the system refuses them.
    void Write(std::string_view bytes);
    // Writes out the buffer and renames the file into place (flushes the stream). Throws
    // CFileException.
    void Commit();

    const std::string& Path() const { return m_strPath; }
    // The converter of this file's ANSI lines, made on first use.
    CAnsiEncoder& AnsiEncoder();

private:
    void FlushBuffer();

    std::string m_strPath;
    std::optional<CAtomicFile> m_file;  // empty when writing into m_pStream
    FILE* m_pStream = nullptr;
    std::string m_buffer;
    std::unique_ptr<CAnsiEncoder> m_pAnsi;
};
