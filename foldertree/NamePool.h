#pragma once
// An append-only arena for the names of one tree. Blocks are never freed one by one;
// the pool goes with the tree's root. Only the thread that builds the tree writes to it.

#include "FindData.h"

#include <memory>
#include <string_view>
#include <vector>

class CNamePool {
public:
    CNamePool() = default;
    CNamePool(const CNamePool&) = delete;
    CNamePool& operator=(const CNamePool&) = delete;

    // Copies both names (cut to MAX_FILE_NAME and MAX_ALTERNATE_NAME units) into the pool.
    // Two empty names take no space.
    CEntryNames Add(std::u16string_view longName, std::u16string_view shortName);

    // Bytes taken from the system so far, for measuring.
    size_t BytesReserved() const { return m_nReserved; }

private:
    char16_t* Allocate(size_t units);

    std::vector<std::unique_ptr<char16_t[]>> m_chunks;
    char16_t* m_pNext = nullptr;
    size_t m_nLeft = 0;
    size_t m_nReserved = 0;
};
