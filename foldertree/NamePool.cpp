#include "NamePool.h"

#include <algorithm>

namespace {
constexpr size_t CHUNK_UNITS = 128 * 1024;  // 256 KiB
}

char16_t* CNamePool::Allocate(size_t units)
{
    if (units > m_nLeft) {
        const size_t size = std::max(units, CHUNK_UNITS);
        m_chunks.push_back(std::make_unique_for_overwrite<char16_t[]>(size));
        m_pNext = m_chunks.back().get();
        m_nLeft = size;
        m_nReserved += size * sizeof(char16_t);
    }
    char16_t* p = m_pNext;
    m_pNext += units;
    m_nLeft -= units;
    return p;
}

CEntryNames CNamePool::Add(std::u16string_view longName, std::u16string_view shortName)
{
    longName = longName.substr(0, MAX_FILE_NAME);
    shortName = shortName.substr(0, MAX_ALTERNATE_NAME);
    if (longName.empty() && shortName.empty())
        return CEntryNames();
    char16_t* p = Allocate(2 + longName.size() + shortName.size());
    CEntryNames names(p);
    *p++ = char16_t(longName.size());
    std::copy(longName.begin(), longName.end(), p);
    p += longName.size();
    *p++ = char16_t(shortName.size());
    std::copy(shortName.begin(), shortName.end(), p);
    return names;
}
