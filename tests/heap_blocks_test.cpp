// The heap watch's table of blocks follows any number of them exactly: what was added and not
// removed is found, with its size, however the removals reorder the table.
#include "channel-host/harness/heap/heap_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>

namespace {

const void* At(std::uintptr_t address) {
  return reinterpret_cast<const void*>(address);
}

TEST(HeapBlocks, FollowsManyBlocksThroughAddsAndRemovals) {
  HeapBlocks blocks;
  std::unordered_map<std::uintptr_t, std::size_t> expected;
  std::mt19937 random(7);
  // Addresses from a narrow range, 16 apart as a heap gives them, so that they collide.
  std::uniform_int_distribution<std::uintptr_t> slot(1, 200000);
  for (int step = 0; step < 400000; ++step) {
    const std::uintptr_t address = slot(random) * 16;
    if (random() % 3) {
      HeapBlock block;
      block.address = At(address);
      block.size = address / 16 % 1000;
      ASSERT_TRUE(blocks.Add(block));
      expected[address] = block.size;
    } else {
      blocks.Remove(At(address));
      expected.erase(address);
    }
  }
  EXPECT_EQ(blocks.Count(), expected.size());
  EXPECT_GT(blocks.Count(), 100000u);
  for (const auto& [address, size] : expected) {
    const HeapBlock* found = blocks.Find(At(address));
    ASSERT_NE(found, nullptr) << address;
    EXPECT_EQ(found->size, size);
  }
  size_t visited = 0;
  blocks.ForEach([&](const HeapBlock& block) {
    ++visited;
    EXPECT_EQ(expected.count(reinterpret_cast<std::uintptr_t>(block.address)), 1u);
  });
  EXPECT_EQ(visited, expected.size());
  EXPECT_FALSE(blocks.Lost());
}

}  // namespace
