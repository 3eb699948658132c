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

class CFolderInfo;

class CNamePool {
public:
    explicit CNamePool(const CFolderInfo* pOwner = nullptr) : m_pOwner(pOwner) {}
    ~CNamePool();
    CNamePool(const CNamePool&) = delete;
    CNamePool& operator=(const CNamePool&) = delete;

    // Copies both names (cut to MAX_FILE_NAME and MAX_ALTERNATE_NAME units) into the pool.
    // Two empty names take no space.
    CEntryNames Add(std::u16string_view longName, std::u16string_view shortName);

    // Raw, suitably aligned storage for records; freed with the arena.
    void* Allocate(size_t bytes, size_t alignment);

    // Bytes taken from the system so far, for measuring.
    size_t BytesReserved() const { return m_nReserved; }

    // The root whose destruction frees this arena.
    const CFolderInfo* Owner() const { return m_pOwner; }

private:
    struct CChunk {
        void* base;
        size_t size;
        bool mapped;  // from mmap, else from the heap
    };
    void AddChunk(size_t atLeast);

    const CFolderInfo* m_pOwner;
    std::vector<CChunk> m_chunks;
    std::byte* m_pNext = nullptr;
    size_t m_nLeft = 0;
    size_t m_nReserved = 0;
};
