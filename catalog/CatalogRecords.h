#pragma once
// Single records of a catalog file, read where an index says they lie (CStreamEntry::at of
// an earlier read of the same file). The file is read with pread into windows of its own,
// never mapped: a file cut short meanwhile only makes the records past its new end unreadable.
//
// A reader in the search's order goes forward through the folders' records and jumps ahead
// to a folder's files (which the file keeps after its subfolders), so there are two windows:
// the one read least lately is the one that moves. A window starts small where a read jumps
// and grows while reads go on past its end, so that jumps copy little and runs few times.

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

    // Opens path, without waiting on a FIFO's open; false (errno set) when it cannot be
    // opened or is no regular file (EISDIR, ERROR_NOT_REGULAR_FILE).
    bool Open(const std::string& path);
    // Reads the file other already has open (a descriptor of its own onto the same open
    // file, so it is the very file other checked, whatever the path names now); false
    // (errno set) when other has none or no descriptor is left.
    bool Share(const CCatalogRecords& other);
    int Descriptor() const { return m_fd; }

    // The record that begins at at; its name is valid until the next call. *pNext: where the
    // record after it begins. Throws CArchiveException when the bytes there are no record.
    CStreamEntry Record(uint64_t at, uint64_t* pNext = nullptr);
    // The 32-bit count at at (a folder's number of files). Throws like Record.
    uint32_t Count(uint64_t at);

private:
    struct CWindow {
        std::unique_ptr<uint8_t[]> m_pData;
        size_t m_nCapacity = 0;
        uint64_t m_nAt = 0;
        size_t m_nLength = 0;
        size_t m_nReadSize = 0;  // what its last read asked for
        bool m_bAtEnd = false;   // it reaches the file's end
        uint64_t m_nUsed = 0;    // when it last served a read
    };

    void Forget();  // closes the file and empties the windows
    // A window holding [at, at + bytes), or as much of it as the file has; returns where at
    // lies in it.
    const uint8_t* Cover(uint64_t at, size_t bytes, size_t& available);
    void Fill(CWindow& window, uint64_t at, size_t size);

    int m_fd = -1;
    CWindow m_windows[2];
    uint64_t m_nReads = 0;
    std::unique_ptr<CRecordReader> m_pReader;
};
