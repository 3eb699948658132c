/*
 * Turns trees into byte strings and back, so that tests can compare or alter the stored form
 * itself. U32, I64, Utf16Le and FileRecord assemble bytes without going through CArchive, which
 * gives an expectation independent of the code that stores.
 */
#pragma once
// Small helpers shared by the structure-file tests: build records, store a tree to bytes,
// load bytes into a tree.

#include "Archive.h"
#include "FolderInfo.h"
#include "NameCodec.h"
#include "CatalogStore.h"

#include <sys/mman.h>
#include <unistd.h>

#include <string>

// The header is written as the caller gives it; nothing here compares its counts with the tree.
inline std::string StoreToBytes(CFolderInfo& root, CCatalogHeader header, CProgressCounters* progress = nullptr)
{
    const int fd = ::memfd_create("qdx", MFD_CLOEXEC);
    {
        CArchive ar(fd, CArchive::store, "memory", 64);  // a tiny buffer exercises the flushes
        if (progress)
            ar.m_pProgress = progress;
        StoreCatalog(ar, header, root);
        ar.Flush();
    }
    // Seeking to the end yields the length, and pread then reads from offset 0 whatever the file
    // position.
    std::string bytes(size_t(::lseek(fd, 0, SEEK_END)), '\0');
    ::pread(fd, bytes.data(), bytes.size(), 0);
    ::close(fd);
    return bytes;
}

inline CCatalogHeader LoadFromBytes(const std::string& bytes, CFolderInfo& root, CProgressCounters* progress = nullptr)
{
    CArchive ar(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    if (progress)
        ar.m_pProgress = progress;
    // The header comes before the root's record, so it has to be read first to leave the archive
    // at the right place.
    const CCatalogHeader header = ReadCatalogHeader(ar);
    root.Serialize(ar);
    return header;
}

inline CFolderInfo& AddFolder(CFolderInfo& parent, const std::string& name)
{
    CFolderInfo& child = parent.AddSubFolder();
    child.m_findData.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
    child.m_findData.names = parent.Arena().Add(Utf8ToUtf16(name), {});
    return child;
}

inline CFileInfo& AddFile(CFolderInfo& parent, const std::string& name, uint64_t size)
{
    CFileInfo file;
    file.m_findData.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
    file.m_findData.nFileSizeHigh = uint32_t(size >> 32);
    file.m_findData.nFileSizeLow = uint32_t(size);
    file.m_findData.names = parent.Arena().Add(Utf8ToUtf16(name), {});
    return parent.AddFile(file);
}

// Low byte first: 写 (U+5199) becomes 99 51. Surrogates pass through as separate units, even
// unpaired.
inline std::string Utf16Le(std::u16string_view text)
{
    std::string bytes;
    for (char16_t u : text) {
        bytes += char(u & 0xFF);
        bytes += char(u >> 8);
    }
    return bytes;
}

// Each char keeps the low eight bits of its shift, so 0x12345678 gives 78 56 34 12.
inline std::string U32(uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
inline std::string I64(int64_t v) { return U32(uint32_t(v)) + U32(uint32_t(uint64_t(v) >> 32)); }

// A file record: attributes, the six time words, size halves, reserved words, two lines.
inline std::string FileRecord(uint32_t attributes, uint64_t size, std::u16string_view name,
                              std::u16string_view shortName = u"", uint32_t timeHigh = 0, uint32_t timeLow = 0)
{
    std::string r = U32(attributes);
    for (int i = 0; i < 3; ++i)
        r += U32(timeHigh) + U32(timeLow);
    // The high half of the size goes first, the reverse of I64, so I64 cannot replace this pair.
    r += U32(uint32_t(size >> 32)) + U32(uint32_t(size)) + U32(0) + U32(0);
    return r + Utf16Le(name) + Utf16Le(u"\n") + Utf16Le(shortName) + Utf16Le(u"\n");
}
