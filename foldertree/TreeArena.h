#pragma once
// The arena of one tree: names and the records themselves. Nothing in it is freed one by
// one; the whole arena goes with the tree's root. Keeping records here instead of one heap
// block each saves the allocator's overhead and makes dropping a tree of millions of
// entries a handful of frees. Only the thread that builds the tree writes to it.

#include "FindData.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

class CChunkSupply;
class CFolderInfo;

class CTreeArena {
public:
    explicit CTreeArena(const CFolderInfo* pOwner = nullptr) : m_pOwner(pOwner) {}
    ~CTreeArena();
    CTreeArena(const CTreeArena&) = delete;
    CTreeArena& operator=(const CTreeArena&) = delete;

    // Copies both names (cut to MAX_FILE_NAME and MAX_ALTERNATE_NAME units) into the arena.
    // Two empty names take no space.
    CEntryNames Add(std::u16string_view longName, std::u16string_view shortName);

    // Raw, suitably aligned storage for records; freed with the arena.
    void* Allocate(size_t bytes, size_t alignment);
    // The same for records that a walk over the tree passes by without reading (a search
    // never reads the files' own records). They are taken from the far end of the chunk
    // that Allocate takes from the near end, so what a walk does read lies close together
    // and streams from memory without the records in between, at no cost in memory.
    void* AllocateApart(size_t bytes, size_t alignment);

    // Another arena that goes with this one, for a thread that builds part of the tree
    // while others use this one. Made before those threads start.
    CTreeArena& NewArena();
    // Takes chunks from the supply while it is set (here and in every other arena of this
    // one's, also those made later); nullptr ends that before the supply goes.
    void UseSupply(CChunkSupply* pSupply);
    // Bytes taken from the system so far (by the other arenas too), for measuring.
    size_t BytesReserved() const;

    // The root whose destruction frees this arena.
    const CFolderInfo* Owner() const { return m_pOwner; }

private:
    struct CChunk {
        void* base;
        size_t size;
        bool mapped;  // from mmap, else from the heap
    };
    // A new chunk to allocate from, with room for bytes at the given alignment.
    void NewChunk(size_t bytes, size_t alignment);
    // A big block in a chunk of its own, so a chunk in use is not left half empty for it.
    void* AllocateOwnChunk(size_t bytes, size_t alignment);
    CChunk MapChunk(size_t bytes);
    void Keep(const CChunk& chunk);

    const CFolderInfo* m_pOwner;
    std::vector<CChunk> m_chunks;
    std::vector<std::unique_ptr<CTreeArena>> m_adopted;
    // The free middle of the current chunk: Allocate moves m_pLow up, AllocateApart moves
    // m_pHigh down.
    std::byte* m_pLow = nullptr;
    std::byte* m_pHigh = nullptr;
    size_t m_nReserved = 0;
    CChunkSupply* m_pSupply = nullptr;
};
