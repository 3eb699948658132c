// The tree's arena hands out blocks from both ends of its chunks, and big blocks from
// chunks of their own; its chunks may come from a supply that other arenas take from too.

#include "ChunkSupply.h"
#include "TreeArena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {
struct Block {
    uintptr_t start;
    size_t bytes;
    uint8_t fill;
};

// Each block still holds what was written into it, and none overlaps another.
void ExpectIntactAndApart(std::vector<Block> blocks)
{
    for (const Block& b : blocks) {
        const auto* p = reinterpret_cast<const uint8_t*>(b.start);
        ASSERT_TRUE(std::all_of(p, p + b.bytes, [&](uint8_t v) { return v == b.fill; }));
    }
    std::sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.start < b.start; });
    for (size_t i = 1; i < blocks.size(); ++i)
        ASSERT_GE(blocks[i].start, blocks[i - 1].start + blocks[i - 1].bytes) << "blocks overlap";
}
}  // namespace

// Blocks of every size class, from either end, at every alignment: none overlaps another,
// each is aligned, and what was written into each is still there at the end.
TEST(TreeArena, BlocksFromBothEndsNeverOverlap)
{
    std::mt19937 rng(5);
    CTreeArena pool;
    std::vector<Block> blocks;
    size_t requested = 0;
    for (int i = 0; i < 20000; ++i) {
        const size_t alignment = size_t(1) << (rng() % 5);
        size_t bytes = 1 + rng() % 2000;
        if (rng() % 500 == 0)
            bytes =
                size_t{100} * 1024 + rng() % (size_t{3} * 1024 * 1024);  // big enough for a chunk of its own, or not
        const bool apart = rng() % 2 == 0;
        void* p = apart ? pool.AllocateApart(bytes, alignment) : pool.Allocate(bytes, alignment);
        ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << "block " << i;
        const auto fill = uint8_t(i);
        std::memset(p, fill, bytes);
        blocks.push_back({reinterpret_cast<uintptr_t>(p), bytes, fill});
        requested += bytes;
    }
    ExpectIntactAndApart(blocks);
    // Little is given up where a chunk ran out, or to big blocks' chunks.
    EXPECT_LT(pool.BytesReserved(), requested + requested / 10 + size_t{4} * 1024 * 1024);
}

// Arenas of one tree filling up on threads of their own, all taking chunks from one supply
// (one arena made before the supply was set, the others after): no chunk goes to two
// arenas, and the chunks taken stay the arenas' after the supply is gone.
TEST(TreeArena, ArenasTakingFromOneSupplyNeverShareAChunk)
{
    CTreeArena root;
    CTreeArena& early = root.NewArena();
    std::vector<Block> blocks;
    {
        CChunkSupply supply;
        root.UseSupply(&supply);
        std::vector<CTreeArena*> arenas{&root, &early, &root.NewArena(), &root.NewArena()};
        std::vector<std::vector<Block>> made(arenas.size());
        std::vector<std::thread> threads;
        for (size_t t = 0; t < arenas.size(); ++t) {
            threads.emplace_back([&, t] {
                std::mt19937 rng{uint32_t(t)};
                for (size_t total = 0; total < (12u << 20);) {  // several chunks each
                    const size_t bytes = 1 + rng() % 3000;
                    void* p = arenas[t]->Allocate(bytes, 1);
                    const auto fill = uint8_t(16 * t + made[t].size() % 16);
                    std::memset(p, fill, bytes);
                    made[t].push_back({reinterpret_cast<uintptr_t>(p), bytes, fill});
                    total += bytes;
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        root.UseSupply(nullptr);
        for (const std::vector<Block>& some : made)
            blocks.insert(blocks.end(), some.begin(), some.end());
    }
    ExpectIntactAndApart(blocks);
    // An arena made once the supply is no longer set maps its own chunks.
    CTreeArena& late = root.NewArena();
    void* p = late.Allocate(CChunkSupply::ARENA_CHUNK_BYTES / 16, 1);
    std::memset(p, 0xAB, CChunkSupply::ARENA_CHUNK_BYTES / 16);
}
