#pragma once
// A set of 64-bit keys asked millions of times, mostly from many threads at once and often
// for keys it does not hold: a bitmap of a few bits per key answers most "no"s from the
// processor's cache, and a key whose bit is set is looked up in an open-addressed table,
// one line of memory in most cases.

#include <algorithm>
#include <cstdint>
#include <vector>

class CKeySet {
public:
    explicit CKeySet(const std::vector<uint64_t>& keys)
    {
        // About sixteen bits a key: one "maybe" in sixteen for a key not held.
        unsigned bits = 10;
        while (bits < 32 && (uint64_t{1} << bits) < keys.size() * 16)
            ++bits;
        m_shift = 64 - bits;
        m_bitmap.assign((size_t{1} << bits) / 64, 0);
        // At most half full, so a probe finds a free slot or its key within a few steps.
        size_t slots = 16;
        while (slots < keys.size() * 2)
            slots *= 2;
        m_mask = slots - 1;
        m_slots.assign(slots, EMPTY);
        for (const uint64_t key : keys)
            Insert(key);
    }

    bool Contains(uint64_t key) const
    {
        const uint64_t mixed = Mixed(key);
        const uint64_t bit = mixed >> m_shift;
        if ((m_bitmap[bit / 64] >> (bit % 64) & 1) == 0)
            return false;
        if (key == EMPTY)
            return m_bHoldsEmpty;
        for (size_t at = size_t(mixed) & m_mask;; at = (at + 1) & m_mask) {
            if (m_slots[at] == key)
                return true;
            if (m_slots[at] == EMPTY)
                return false;
        }
    }

    // Two keys as one, for pairs (a size with a name key or a hash).
    static uint64_t Pair(uint64_t a, uint64_t b) { return Mixed(a) ^ (b * 0x9E3779B97F4A7C15ULL); }

private:
    static constexpr uint64_t EMPTY = UINT64_MAX;  // a free slot; the key itself is kept apart

    void Insert(uint64_t key)
    {
        const uint64_t mixed = Mixed(key);
        const uint64_t bit = mixed >> m_shift;
        m_bitmap[bit / 64] |= uint64_t{1} << (bit % 64);
        if (key == EMPTY) {
            m_bHoldsEmpty = true;
            return;
        }
        size_t at = size_t(mixed) & m_mask;
        while (m_slots[at] != EMPTY && m_slots[at] != key)
            at = (at + 1) & m_mask;
        m_slots[at] = key;
    }

    // splitmix64's finaliser: every input bit moves the top bits the bitmap is indexed by,
    // and the low bits the table is.
    static uint64_t Mixed(uint64_t x)
    {
        x ^= x >> 30;
        x *= 0xBF58476D1CE4E5B9ULL;
        x ^= x >> 27;
        x *= 0x94D049BB133111EBULL;
        return x ^ (x >> 31);
    }

    std::vector<uint64_t> m_bitmap;
    std::vector<uint64_t> m_slots;
    size_t m_mask = 15;
    unsigned m_shift = 54;
    bool m_bHoldsEmpty = false;
};
