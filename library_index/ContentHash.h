#pragma once
// A fast 64-bit checksum for the index's files: it finds damage (a changed byte, a cut-off
// or lengthened file), not an attacker.

#include <cstddef>
#include <cstdint>
#include <cstring>

inline uint64_t ContentHash(const void* data, size_t size, uint64_t seed = 0x51a7c0de)
{
    const auto* p = static_cast<const unsigned char*>(data);
    uint64_t h = seed ^ (uint64_t(size) * 0x9E3779B97F4A7C15ull);
    auto mix = [&h](uint64_t w) {
        h ^= w * 0xC2B2AE3D27D4EB4Full;
        h = (h << 31) | (h >> 33);
        h *= 0x9E3779B97F4A7C15ull;
    };
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        mix(w);
    }
    uint64_t tail = 0;
    std::memcpy(&tail, p + i, size - i);
    mix(tail ^ 0xFF);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 32);
}
