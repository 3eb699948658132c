#include "NamePool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {
// A small tree stays in one small heap block; a large one grows in big chunks that the
// kernel may back with huge pages: a million-entry tree otherwise spends more time in
// page faults than in reading its file.
constexpr size_t FIRST_CHUNK_BYTES = 64 * 1024;
constexpr size_t HUGE_PAGE_BYTES = 2 * 1024 * 1024;
constexpr size_t BIG_CHUNK_BYTES = 4 * HUGE_PAGE_BYTES;
}  // namespace

CNamePool::~CNamePool()
{
    for (const CChunk& chunk : m_chunks) {
        if (chunk.mapped)
            ::munmap(chunk.base, chunk.size);
        else
            std::free(chunk.base);
    }
}

void CNamePool::AddChunk(size_t atLeast)
{
    m_chunks.reserve(m_chunks.size() + 1);  // so push_back below cannot throw and leak
    CChunk chunk{nullptr, 0, false};
    if (m_chunks.empty() && atLeast <= FIRST_CHUNK_BYTES) {
        chunk.size = FIRST_CHUNK_BYTES;
        chunk.base = std::malloc(chunk.size);
    } else {
        // Whole huge pages, aligned to one, so the kernel can use them.
        chunk.size = (std::max(atLeast, BIG_CHUNK_BYTES) + HUGE_PAGE_BYTES - 1) / HUGE_PAGE_BYTES * HUGE_PAGE_BYTES;
        const size_t span = chunk.size + HUGE_PAGE_BYTES;
        void* p = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
            const uintptr_t start = reinterpret_cast<uintptr_t>(p);
            const uintptr_t aligned = (start + HUGE_PAGE_BYTES - 1) / HUGE_PAGE_BYTES * HUGE_PAGE_BYTES;
            if (aligned > start)
                ::munmap(p, aligned - start);
            if (aligned + chunk.size < start + span)
                ::munmap(reinterpret_cast<void*>(aligned + chunk.size), start + span - aligned - chunk.size);
            chunk.base = reinterpret_cast<void*>(aligned);
            chunk.mapped = true;
            ::madvise(chunk.base, chunk.size, MADV_HUGEPAGE);
        }
    }
    if (!chunk.base)
        throw std::bad_alloc();
    m_chunks.push_back(chunk);
    m_pNext = static_cast<std::byte*>(chunk.base);
    m_nLeft = chunk.size;
    m_nReserved += chunk.size;
}

void* CNamePool::Allocate(size_t bytes, size_t alignment)
{
    size_t pad = (alignment - reinterpret_cast<uintptr_t>(m_pNext) % alignment) % alignment;
    if (!m_pNext || pad + bytes > m_nLeft) {
        AddChunk(bytes + alignment);
        pad = (alignment - reinterpret_cast<uintptr_t>(m_pNext) % alignment) % alignment;
    }
    std::byte* p = m_pNext + pad;
    m_pNext = p + bytes;
    m_nLeft -= pad + bytes;
    return p;
}

CEntryNames CNamePool::Add(std::u16string_view longName, std::u16string_view shortName)
{
    longName = longName.substr(0, MAX_FILE_NAME);
    shortName = shortName.substr(0, MAX_ALTERNATE_NAME);
    if (longName.empty() && shortName.empty())
        return CEntryNames();
    auto* p = static_cast<char16_t*>(Allocate((2 + longName.size() + shortName.size()) * sizeof(char16_t), alignof(char16_t)));
    CEntryNames names(p);
    *p++ = char16_t(longName.size());
    std::copy(longName.begin(), longName.end(), p);
    p += longName.size();
    *p++ = char16_t(shortName.size());
    std::copy(shortName.begin(), shortName.end(), p);
    return names;
}
