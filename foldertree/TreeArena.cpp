#include "TreeArena.h"

#include "ChunkSupply.h"
#include "FolderTreeTestOptions.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {
// A small tree stays in one small heap block; a large one grows in chunks of one huge page
// each, which the kernel may back as such: a million-entry tree otherwise spends more time
// in page faults than in reading its file. One huge page a chunk, because a chunk is
// filled from both ends and its free middle is resident all the same: the last chunk
// wastes at most one page.
constexpr size_t FIRST_CHUNK_BYTES = size_t{64} * 1024;
constexpr size_t CHUNK_BYTES = CChunkSupply::ARENA_CHUNK_BYTES;
// Blocks bigger than this (the file list of a folder of thousands of files) get a chunk
// of their own.
constexpr size_t OWN_CHUNK_BYTES = CHUNK_BYTES / 8;

uintptr_t Address(const void* p) { return reinterpret_cast<uintptr_t>(p); }
}  // namespace

CTreeArena::~CTreeArena()
{
    for (const CChunk& chunk : m_chunks) {
        if (chunk.mapped)
            UnmapArenaChunk(chunk.base, chunk.size);
        else
            std::free(chunk.base);
    }
}

CTreeArena::CChunk CTreeArena::MapChunk(size_t bytes)
{
    size_t size = 0;
    void* base = MapArenaChunk(bytes, &size);
    return {base, size, true};
}

void CTreeArena::Keep(const CChunk& chunk)
{
    try {
        m_chunks.push_back(chunk);
    } catch (...) {
        if (chunk.mapped)
            UnmapArenaChunk(chunk.base, chunk.size);
        else
            std::free(chunk.base);
        throw;
    }
    m_nReserved += chunk.size;
}

void CTreeArena::NewChunk(size_t bytes, size_t alignment)
{
    CChunk chunk{nullptr, 0, false};
    if (!m_pLow && bytes + alignment <= FIRST_CHUNK_BYTES) {
        chunk.size = FIRST_CHUNK_BYTES;
        chunk.base = InjectedFault(g_folderTreeTestOptions.m_nFailAllocation) ? nullptr : std::malloc(chunk.size);
        if (!chunk.base)
            throw std::bad_alloc();
    } else {
        void* ready = m_pSupply ? m_pSupply->Take() : nullptr;
        chunk = ready ? CChunk{ready, CHUNK_BYTES, true} : MapChunk(CHUNK_BYTES);
    }
    Keep(chunk);
    // What is left of the chunk before is given up: at most one block's worth.
    m_pLow = static_cast<std::byte*>(chunk.base);
    m_pHigh = m_pLow + chunk.size;
}

void* CTreeArena::AllocateOwnChunk(size_t bytes, size_t alignment)
{
    const CChunk chunk = MapChunk(bytes + alignment);
    Keep(chunk);
    return chunk.base;  // page aligned
}

CTreeArena& CTreeArena::NewArena()
{
    m_adopted.push_back(std::make_unique<CTreeArena>(m_pOwner));
    m_adopted.back()->m_pSupply = m_pSupply;
    return *m_adopted.back();
}

void CTreeArena::UseSupply(CChunkSupply* pSupply)
{
    m_pSupply = pSupply;
    for (const std::unique_ptr<CTreeArena>& other : m_adopted)
        other->UseSupply(pSupply);
}

size_t CTreeArena::BytesReserved() const
{
    size_t bytes = m_nReserved;
    for (const std::unique_ptr<CTreeArena>& other : m_adopted)
        bytes += other->BytesReserved();
    return bytes;
}

void* CTreeArena::Allocate(size_t bytes, size_t alignment)
{
    if (bytes > OWN_CHUNK_BYTES)
        return AllocateOwnChunk(bytes, alignment);
    for (;;) {
        if (m_pLow) {
            const uintptr_t start = (Address(m_pLow) + alignment - 1) / alignment * alignment;
            if (start <= Address(m_pHigh) && Address(m_pHigh) - start >= bytes) {
                m_pLow = reinterpret_cast<std::byte*>(start + bytes);
                return reinterpret_cast<void*>(start);
            }
        }
        NewChunk(bytes, alignment);
    }
}

void* CTreeArena::AllocateApart(size_t bytes, size_t alignment)
{
    if (bytes > OWN_CHUNK_BYTES)
        return AllocateOwnChunk(bytes, alignment);
    for (;;) {
        if (m_pLow && size_t(m_pHigh - m_pLow) >= bytes) {
            const uintptr_t start = (Address(m_pHigh) - bytes) / alignment * alignment;
            if (start >= Address(m_pLow)) {
                m_pHigh = reinterpret_cast<std::byte*>(start);
                return reinterpret_cast<void*>(start);
            }
        }
        NewChunk(bytes, alignment);
    }
}

CEntryNames CTreeArena::Add(std::u16string_view longName, std::u16string_view shortName)
{
    longName = longName.substr(0, MAX_FILE_NAME);
    shortName = shortName.substr(0, MAX_ALTERNATE_NAME);
    if (longName.empty() && shortName.empty())
        return CEntryNames();
    auto* p = static_cast<char16_t*>(
        Allocate((2 + longName.size() + shortName.size()) * sizeof(char16_t), alignof(char16_t)));
    CEntryNames names(p);
    *p++ = char16_t(longName.size());
    std::copy(longName.begin(), longName.end(), p);
    p += longName.size();
    *p++ = char16_t(shortName.size());
    std::copy(shortName.begin(), shortName.end(), p);
    return names;
}
