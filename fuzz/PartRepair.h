#pragma once
// What the index-part fuzzer does to each input before the reader sees it: the header's
// file size is set to the input's size and its two checksums (of the body, then of the
// header) to those of the input, so that mutations reach the sections behind the header
// instead of all ending at the checksum test. Real damage cannot do this; the checksums
// are what turns it away.
//
// Follows the header of library_index/IndexPart.h (128 bytes: magic, then thirteen 64-bit
// fields, the file size and the body's checksum being the eleventh and twelfth, then the
// header's checksum last). make_index_fuzz_seeds checks that the parts the writer makes
// come through unchanged, so a change of that layout fails the build rather than leaving
// the fuzzer stuck at the checksum.

#include "ContentHash.h"
#include "LittleEndian.h"

#include <cstddef>

inline constexpr size_t PART_HEADER_BYTES = 128;

inline void RepairPartHeader(unsigned char* data, size_t size)
{
    if (size < PART_HEADER_BYTES)
        return;
    PutU64(data + 88, size);
    PutU64(data + 96, ContentHash(data + PART_HEADER_BYTES, size - PART_HEADER_BYTES));
    PutU64(data + PART_HEADER_BYTES - 8, ContentHash(data, PART_HEADER_BYTES - 8));
}
