// The tree's arena hands out blocks from both ends of its chunks, and big blocks from
// chunks of their own.

#include "NamePool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {
struct Block {
    uintptr_t start;
    size_t bytes;
    uint8_t fill;
};
}  // namespace

// Blocks of every size class, from either end, at every alignment: none overlaps another,
// each is aligned, and what was written into each is still there at the end.
TEST(NamePool, BlocksFromBothEndsNeverOverlap)
{
    std::mt19937 rng(5);
    CNamePool pool;
    std::vector<Block> blocks;
    size_t requested = 0;
    for (int i = 0; i < 20000; ++i) {
        const size_t alignment = size_t(1) << (rng() % 5);
        size_t bytes = 1 + rng() % 2000;
        if (rng() % 500 == 0)
            bytes = 100 * 1024 + rng() % (3 * 1024 * 1024);  // big enough for a chunk of its own, or not
        const bool apart = rng() % 2 == 0;
        void* p = apart ? pool.AllocateApart(bytes, alignment) : pool.Allocate(bytes, alignment);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << "block " << i;
        const auto fill = uint8_t(i);
        std::memset(p, fill, bytes);
        blocks.push_back({reinterpret_cast<uintptr_t>(p), bytes, fill});
        requested += bytes;
    }
    for (const Block& b : blocks) {
        const auto* p = reinterpret_cast<const uint8_t*>(b.start);
        ASSERT_TRUE(std::all_of(p, p + b.bytes, [&](uint8_t v) { return v == b.fill; }));
    }
    std::sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.start < b.start; });
    for (size_t i = 1; i < blocks.size(); ++i)
        ASSERT_GE(blocks[i].start, blocks[i - 1].start + blocks[i - 1].bytes) << "blocks overlap";
    // Little is given up where a chunk ran out, or to big blocks' chunks.
    EXPECT_LT(pool.BytesReserved(), requested + requested / 10 + 4 * 1024 * 1024);
}
