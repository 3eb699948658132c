#pragma once
// A buffered, one-direction archive over a file descriptor (or, for loading, over bytes
// in memory): little-endian 4- and 8-byte integers and the UTF-16LE text lines of the
// catalog, the format's grammar (CatalogFormat.h) is made of. Errors are thrown: CArchiveException when data ends
// inside a field, CFileException when the system refuses a read or write.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CTreeArena;
struct CProgressCounters;

class CArchive {
public:
    enum Mode { store, load };

    // Does not take ownership of fd. fileName is only used in error texts.
    CArchive(int fd, Mode mode, std::string fileName, size_t bufferSize = 1 << 20);
    // Loading from bytes that outlive the archive.
    explicit CArchive(std::span<const uint8_t> data);
    // Storing into memory: sink is emptied, then each flush appends to it; it must outlive
    // the archive.
    explicit CArchive(std::vector<uint8_t>& sink, size_t bufferSize = 4096);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsStoring() const { return m_mode == store; }
    bool IsLoading() const { return m_mode == load; }

    // Storing.
    void WriteU32(uint32_t value);
    void WriteI64(int64_t value);
    // The bytes as they are (a record's fixed fields, encoded with LittleEndian.h).
    void WriteBytes(std::span<const uint8_t> bytes);
    // The text's units, then one line feed.
    void WriteLine(std::u16string_view text);
    // Writes out what is buffered. Storing archives must be flushed before they go away;
    // the destructor drops unflushed data rather than throw.
    void Flush();
    // Bytes stored so far, flushed or not: where the next byte goes.
    uint64_t StoredSize() const { return m_nFlushed + m_nFill; }
    // Stores size zero bytes, to be overwritten later, and returns where they start.
    uint64_t Reserve(size_t size);
    // Replaces stored bytes from at on: in the buffer while they are still there, else in
    // the file (the archive must be over a file then).
    void Overwrite(uint64_t at, std::span<const uint8_t> bytes);
    // When set, each flush to a file also starts writing those pages to the disk, so that a
    // final fsync has little left to wait for.
    bool m_bStartWriteback = false;

    // Loading.
    uint32_t ReadU32();
    int64_t ReadI64();
    // Reads one text line by the catalog's rule into buffer (which holds at least
    // limit units): LF ends it, CR ends it and swallows the next unit, the line stops
    // after limit units (the rest is read as the next line). Returns the units stored.
    // Throws CArchiveException(endOfFile) when the data ends before the line's end: a
    // line cut off there is a cut-off file, not a shorter name.
    size_t ReadLine(char16_t* buffer, size_t limit);
    // Reads past one text line by the same rule as ReadLine, keeping nothing.
    void SkipLine(size_t limit);
    // Reads past that many bytes (fields nobody looks at).
    void Skip(size_t bytes);
    // Reads that many bytes (at most MAX_READ_BYTES) and returns where they lie, valid until
    // the next read: a record's fixed fields taken in one step.
    static constexpr size_t MAX_READ_BYTES = 64;
    const uint8_t* ReadBytes(size_t bytes);  // decode them with LittleEndian.h
    // An upper bound of the bytes still to come, for sizing containers from counts that
    // the data itself cannot back: a count larger than BytesLeft() / record size is a lie.
    uint64_t BytesLeft() const;
    // Where the next read starts, counted from the beginning.
    uint64_t Position() const;

    // The tree's arena, set by whoever loads a tree through this archive.
    CTreeArena* m_pArena = nullptr;
    // When set, every refill from the file (loading) and every flush to it (storing) first
    // checks this flag and throws CCancelledException once it is set, so a long load or
    // save can be stopped from another thread at the next buffer boundary. Not owned;
    // must outlive the archive's use.
    const std::atomic<bool>* m_pStopRequest = nullptr;
    // The counters of the job that stores or loads through this archive (stored and loaded
    // folders and files), counted by whoever stores or loads a tree through it. Not owned;
    // none: nobody reads them.
    CProgressCounters* m_pProgress = nullptr;

private:
    bool Refill(size_t need);  // makes at least need bytes available if the data has them
    void Need(size_t bytes);   // Refill, or CArchiveException(endOfFile) when the data ends first
    // ReadLine's rule; KEEP: the units go to buffer, else they are only read past.
    template <bool KEEP> size_t TakeLine(char16_t* buffer, size_t limit);
    void RequireLoading() const;
    void RequireStoring() const;

    Mode m_mode;
    int m_fd = -1;
    std::string m_strFileName;
    std::vector<uint8_t> m_buffer;
    const uint8_t* m_pBase = nullptr;         // loading: where m_nConsumedBefore ends
    const uint8_t* m_pCur = nullptr;          // loading: next unread byte
    const uint8_t* m_pEnd = nullptr;          // loading: end of valid bytes
    size_t m_nFill = 0;                       // storing: bytes waiting in m_buffer
    uint64_t m_nFlushed = 0;                  // storing: bytes flushed before them
    std::vector<uint8_t>* m_pSink = nullptr;  // storing into memory
    uint64_t m_nConsumedBefore = 0;           // loading: bytes before the buffer's first byte
    uint64_t m_nSourceSize = 0;               // loading: size of the source when it is known
    bool m_bSizeKnown = false;
    bool m_bEof = false;
};
