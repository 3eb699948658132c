#pragma once
// Single records of a catalog file, read where an index says they lie (CStreamEntry::at of
// an earlier read of the same file). The file is read with pread into a window of its own,
// never mapped: a file cut short meanwhile only makes the records past its new end unreadable.

#include "StreamEntry.h"

#include <cstdint>
#include <memory>
#include <string>

class CRecordReader;

class CCatalogRecords {
public:
    CCatalogRecords();
    ~CCatalogRecords();
    CCatalogRecords(const CCatalogRecords&) = delete;
    CCatalogRecords& operator=(const CCatalogRecords&) = delete;

    // Opens path; false (errno set) when it cannot be opened.
    bool Open(const std::string& path);
    int Descriptor() const { return m_fd; }

    // The record that begins at at; its name is valid until the next call. *pNext: where the
    // record after it begins. Throws CArchiveException when the bytes there are no record.
    CStreamEntry Record(uint64_t at, uint64_t* pNext = nullptr);
    // The 32-bit count at at (a folder's number of files). Throws like Record.
    uint32_t Count(uint64_t at);

private:
    // Makes the window hold [at, at + bytes), or as much of it as the file has.
    void Cover(uint64_t at, size_t bytes);

    int m_fd = -1;
    std::unique_ptr<uint8_t[]> m_pWindow;
    uint64_t m_nWindowAt = 0;
    size_t m_nWindowLength = 0;
    bool m_bWindowAtEnd = false;  // the window reaches the file's end
    std::unique_ptr<CRecordReader> m_pReader;
};
