#pragma once
// A set of 64-bit keys asked millions of times, mostly for keys it does not hold: a bitmap
// of a few bits per key answers most "no"s from the processor's cache, and only a key whose
// bit is set is looked up in the sorted keys.

#include <algorithm>
#include <cstdint>
#include <vector>

class CKeySet {
public:
    explicit CKeySet(std::vector<uint64_t> keys) : m_keys(std::move(keys))
    {
        std::sort(m_keys.begin(), m_keys.end());
        m_keys.erase(std::unique(m_keys.begin(), m_keys.end()), m_keys.end());
        // About sixteen bits a key: one "maybe" in sixteen for a key not held.
        unsigned bits = 10;
        while (bits < 30 && (uint64_t{1} << bits) < m_keys.size() * 16)
            ++bits;
        m_shift = 64 - bits;
        m_bitmap.assign((size_t{1} << bits) / 64, 0);
        for (const uint64_t key : m_keys) {
            const uint64_t bit = Mixed(key) >> m_shift;
            m_bitmap[bit / 64] |= uint64_t{1} << (bit % 64);
        }
    }

    bool Contains(uint64_t key) const
    {
        const uint64_t bit = Mixed(key) >> m_shift;
        return (m_bitmap[bit / 64] >> (bit % 64) & 1) != 0 && std::binary_search(m_keys.begin(), m_keys.end(), key);
    }

    // Two keys as one, for pairs (a size with a name key or a hash).
    static uint64_t Pair(uint64_t a, uint64_t b) { return Mixed(a) ^ (b * 0x9E3779B97F4A7C15ULL); }

private:
    // splitmix64's finaliser: every input bit moves the top bits the bitmap is indexed by.
    static uint64_t Mixed(uint64_t x)
    {
        x ^= x >> 30;
        x *= 0xBF58476D1CE4E5B9ULL;
        x ^= x >> 27;
        x *= 0x94D049BB133111EBULL;
        return x ^ (x >> 31);
    }

    std::vector<uint64_t> m_keys;
    std::vector<uint64_t> m_bitmap;
    unsigned m_shift = 54;
};
