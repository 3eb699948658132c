#pragma once
// Opening a catalog given by its path, whatever the path names. A regular file is read
// where it lies. A pipe, a device, or a file that says it is empty and still yields bytes
// (as those under /proc do) is a stream: it is read once, from its start, into an unnamed
// temporary file, which the readers then read as they read any catalog (mapped, twice,
// with pread). The open never waits (a FIFO without a writer, a device that waits for a
// carrier), and nothing is read from a stream before Settle, so an open that only checks
// the path takes nothing from it.
//
// A stream that ends before its header, or whose header no catalog has, is refused as
// soon as that is known; one that does not end (/dev/urandom, /dev/zero) is read no
// further than its header's counts allow a catalog to be long. An empty stream (a FIFO
// without a writer) is therefore no catalog, whereas an empty regular file stays an empty
// catalog.
//
// Owns its descriptors. One thread at a time.

#include <atomic>
#include <cstdint>
#include <string>

class CCatalogSource {
public:
    CCatalogSource() = default;
    ~CCatalogSource() { Close(); }
    CCatalogSource(const CCatalogSource&) = delete;
    CCatalogSource& operator=(const CCatalogSource&) = delete;

    // Opens path to read. Throws CFileException (open) when that fails: EISDIR for a
    // folder, ERROR_NOT_REGULAR_FILE for what can be neither (a socket's open fails itself).
    void Open(const std::string& path);
    // Whether the catalog still has to be read by Settle before its length is known.
    bool IsStream() const { return m_bStream; }
    // Makes the catalog a regular file: for a stream, copies it (checking stop, when given,
    // before each read). Throws CArchiveException when the stream is no catalog,
    // CFileException when a read or the temporary file fails, CCancelledException. Does
    // nothing for a regular file or a stream already settled.
    void Settle(const std::atomic<bool>* stop = nullptr);
    // The regular file's descriptor (after Settle for a stream), at its start.
    int Descriptor() const { return m_fd; }
    // Its length; 0 for an empty catalog. Only known for a stream once it is settled.
    uint64_t Length() const { return m_nLength; }
    void Close();

    // Streams are copied no further than this many bytes for a header's counts: the longest
    // tree they allow and an extension block after it (StreamBlockAllowance).
    static uint64_t MaxCatalogBytes(int64_t folderTotal, int64_t fileTotal);

private:
    std::string m_strPath;
    int m_fd = -1;
    uint64_t m_nLength = 0;
    bool m_bStream = false;
};
