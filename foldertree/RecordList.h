#pragma once
// The ordered list of a folder's files or child folders: an array in the tree's arena.
// It only grows by appending (through CFolderInfo, which knows the arena); elements keep
// their addresses once the list has reached its final size, which is the case for every
// list of a built tree (builders reserve the exact size first).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "NamePool.h"

template <typename T> class CRecordList {
    static_assert(std::is_trivially_copyable_v<T>, "records are moved by copying bytes");

public:
    size_t size() const { return m_n; }
    size_t capacity() const { return m_cap; }
    bool empty() const { return m_n == 0; }
    T& operator[](size_t i) { return m_p[i]; }
    const T& operator[](size_t i) const { return m_p[i]; }
    T* begin() { return m_p; }
    T* end() { return m_p + m_n; }
    const T* begin() const { return m_p; }
    const T* end() const { return m_p + m_n; }
    T& front() { return m_p[0]; }
    T& back() { return m_p[m_n - 1]; }
    const T& front() const { return m_p[0]; }
    const T& back() const { return m_p[m_n - 1]; }

    // Makes room for n elements in all; a larger array replaces the old one in the arena.
    void Reserve(size_t n, CNamePool& arena)
    {
        if (n <= m_cap)
            return;
        if (n > UINT32_MAX)
            throw std::bad_alloc();
        T* p = static_cast<T*>(arena.Allocate(n * sizeof(T), alignof(T)));
        if (m_n)
            std::memcpy(static_cast<void*>(p), m_p, m_n * sizeof(T));
        m_p = p;
        m_cap = uint32_t(n);
    }

    T& Append(const T& value, CNamePool& arena)
    {
        if (m_n == m_cap)
            Reserve(m_cap < 4 ? 4 : size_t(m_cap) * 2, arena);
        m_p[m_n] = value;
        return m_p[m_n++];
    }

private:
    T* m_p = nullptr;
    uint32_t m_n = 0;
    uint32_t m_cap = 0;
};
