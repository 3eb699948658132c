#pragma once
// The ordered list of a folder's files or child folders: an array in the tree's arena.
// It only grows by appending (through CFolderInfo, which knows the arena); elements keep
// their addresses once the list has reached its final size, which is the case for every
// list of a built tree (builders reserve the exact size first).
//
// The list itself is 12 bytes with 4-byte alignment: the array's address in two 32-bit
// halves and the length, with the capacity kept in the arena just before the array. A
// folder record so carries both its lists in 24 bytes, which over a million-entry tree is
// the difference between fitting its memory budget or not.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "TreeArena.h"

// Where a list's array lies in the arena: among the folders, which every walk over the
// tree reads, or apart from them (see CTreeArena::AllocateApart).
enum class ListPlace { withFolders, apart };

template <typename T, ListPlace place = ListPlace::withFolders> class CRecordList {
    static_assert(std::is_trivially_copyable_v<T>, "records are moved by copying bytes");
    // Room for the capacity in front of the array, keeping the array aligned.
    static constexpr size_t HEADER = alignof(T) > sizeof(uint32_t) ? alignof(T) : sizeof(uint32_t);

public:
    size_t size() const { return m_n; }
    size_t capacity() const { return Data() ? reinterpret_cast<const uint32_t*>(Data())[-1] : 0; }
    bool empty() const { return m_n == 0; }
    T& operator[](size_t i) { return Data()[i]; }
    const T& operator[](size_t i) const { return Data()[i]; }
    T* begin() { return Data(); }
    T* end() { return Data() + m_n; }
    const T* begin() const { return Data(); }
    const T* end() const { return Data() + m_n; }
    T& front() { return Data()[0]; }
    T& back() { return Data()[m_n - 1]; }
    const T& front() const { return Data()[0]; }
    const T& back() const { return Data()[m_n - 1]; }

    // Makes room for n elements in all; a larger array replaces the old one in the arena.
    void Reserve(size_t n, CTreeArena& arena)
    {
        if (n <= capacity())
            return;
        if (n > UINT32_MAX)
            throw std::bad_alloc();
        const size_t bytes = HEADER + n * sizeof(T);
        auto* block = static_cast<std::byte*>(place == ListPlace::apart ? arena.AllocateApart(bytes, HEADER)
                                                                        : arena.Allocate(bytes, HEADER));
        T* p = reinterpret_cast<T*>(block + HEADER);
        reinterpret_cast<uint32_t*>(p)[-1] = uint32_t(n);
        if (m_n)
            std::memcpy(static_cast<void*>(p), Data(), m_n * sizeof(T));
        SetData(p);
    }

    T& Append(const T& value, CTreeArena& arena)
    {
        const size_t cap = capacity();
        if (m_n == cap)
            Reserve(cap < 4 ? 4 : cap * 2, arena);
        T* p = Data();
        p[m_n] = value;
        return p[m_n++];
    }

private:
    T* Data() const { return reinterpret_cast<T*>(uintptr_t((uint64_t(m_nHigh) << 32) | m_nLow)); }
    void SetData(T* p)
    {
        const uint64_t address = reinterpret_cast<uintptr_t>(p);
        m_nLow = uint32_t(address);
        m_nHigh = uint32_t(address >> 32);
    }

    uint32_t m_nLow = 0;
    uint32_t m_nHigh = 0;
    uint32_t m_n = 0;
};
