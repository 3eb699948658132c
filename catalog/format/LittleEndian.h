#pragma once
// Numbers in stored files (the catalog's fixed fields, the name index's files):
// little-endian, whatever the machine's own order.

#include <cstdint>
#include <string>

inline uint32_t GetU32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t GetU64(const unsigned char* p) { return uint64_t(GetU32(p)) | uint64_t(GetU32(p + 4)) << 32; }

inline void PutU32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
inline void PutU64(unsigned char* p, uint64_t v)
{
    PutU32(p, uint32_t(v));
    PutU32(p + 4, uint32_t(v >> 32));
}

inline void AppendU32(std::string& out, uint32_t v)
{
    unsigned char bytes[4];
    PutU32(bytes, v);
    out.append(reinterpret_cast<const char*>(bytes), 4);
}
inline void AppendU64(std::string& out, uint64_t v)
{
    unsigned char bytes[8];
    PutU64(bytes, v);
    out.append(reinterpret_cast<const char*>(bytes), 8);
}
