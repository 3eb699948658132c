#pragma once
// Matching one folder's entries by name against another's list of children (a tree
// folder's files or subfolders, or a folder read from a stream): which are taken by a name
// already, and a name index that is built only when the names do not come in the list's
// order, so lists that kept their order cost no lookup.

#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

// Equal code units, compared as bytes: the standard comparison of char16_t goes unit by
// unit, and paths and names are compared for every entry.
inline bool SameUnits(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

// nameAt(i) gives the i-th child's name; the list must not change between Reset calls.
class CChildMatch {
public:
    void Reset(uint32_t count)
    {
        m_nCount = count;
        m_nCursor = 0;
        m_taken.assign(count, 0);
        m_table.clear();
    }

    // The first child not taken yet named name, now taken; -1 when there is none.
    template <typename NameAt> int64_t Take(std::u16string_view name, NameAt nameAt)
    {
        if (m_nCursor < m_nCount && !m_taken[m_nCursor] && SameUnits(nameAt(m_nCursor), name))
            return TakeAt(m_nCursor);
        if (m_nCount == 0)
            return -1;
        if (m_table.empty())
            Build(nameAt);
        const size_t mask = m_table.size() - 1;
        for (size_t slot = Hash(name) & mask; m_table[slot] != 0; slot = (slot + 1) & mask) {
            const uint32_t i = m_table[slot] - 1;
            if (!m_taken[i] && SameUnits(nameAt(i), name))
                return TakeAt(i);
        }
        return -1;
    }

    uint32_t Count() const { return m_nCount; }
    bool Taken(uint32_t i) const { return m_taken[i] != 0; }

private:
    static size_t Hash(std::u16string_view name) { return std::hash<std::u16string_view>{}(name); }

    int64_t TakeAt(uint32_t i)
    {
        m_taken[i] = 1;
        m_nCursor = i + 1;
        return i;
    }

    template <typename NameAt> void Build(NameAt nameAt)
    {
        size_t size = 16;
        while (size < 2 * size_t(m_nCount))
            size *= 2;
        m_table.assign(size, 0);
        const size_t mask = size - 1;
        for (uint32_t i = 0; i < m_nCount; ++i) {
            size_t slot = Hash(nameAt(i)) & mask;
            while (m_table[slot] != 0)
                slot = (slot + 1) & mask;
            m_table[slot] = i + 1;
        }
    }

    uint32_t m_nCount = 0;
    uint32_t m_nCursor = 0;  // where the next name is looked for first
    std::vector<uint8_t> m_taken;
    std::vector<uint32_t> m_table;  // child index + 1, 0 for a free slot
};
