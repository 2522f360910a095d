// The guarded pool places a block against its guard page at the side asked for, exactly at its
// end where the alignment allows, fills it, and tells a write around it at its free; an address
// on a guard page belongs to no block, and the blocks on either side are found.
#include "channel-host/harness/heap/guarded_pool.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "channel-host/harness/heap/page_memory.h"

namespace {

std::uintptr_t Offset(const void* address) {
  return reinterpret_cast<std::uintptr_t>(address) % PageSize();
}
// From a block's start to the end of its page, the guard page's start for a block at the end.
std::uintptr_t ToPageEnd(const void* address) {
  return PageSize() - Offset(address);
}

TEST(GuardedPool, PlacesBlocksAtEitherSideAndTellsWritesAroundThem) {
  GuardedPool pool;
  ASSERT_TRUE(pool.Reserve(1 << 20));
  const struct {
    std::size_t size, alignment;
    bool atStart;
    std::uintptr_t offset;  // of the block's start in its page; for the end side, from the end
  } cases[] = {
      {24, 8, false, 24},  // ends exactly on the guard page
      {20, 8, false, 24},  // as far as its alignment lets it
      {4096, 16, false, 4096},
      {24, 8, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    unsigned char* block =
        static_cast<unsigned char*>(pool.Take(c.size, c.alignment, c.atStart, 0xCD));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(c.atStart ? Offset(block) : ToPageEnd(block), c.offset);
    EXPECT_EQ(block[0], 0xCD);
    EXPECT_EQ(block[c.size - 1], 0xCD);
    EXPECT_EQ(pool.WrittenPast(block, c.size), 0u);
    EXPECT_EQ(pool.WrittenBefore(block), 0u);
    if (Offset(block) >= 4) {
      block[-4] = 0;
      EXPECT_EQ(pool.WrittenBefore(block), 4u);
    }
    if (Offset(block + c.size)) {
      block[c.size + 2] = 0;
      EXPECT_EQ(pool.WrittenPast(block, c.size), 3u);
    }
  }
}

TEST(GuardedPool, AGuardPageIsNoBlocksAndHasOneOnEitherSide) {
  GuardedPool pool;
  ASSERT_TRUE(pool.Reserve(1 << 20));
  const char* first = static_cast<const char*>(pool.Take(4096, 16, false, 0));
  const char* second = static_cast<const char*>(pool.Take(4096, 16, false, 0));
  ASSERT_EQ(second, first + 2 * PageSize());
  const char* guard = second - 4;
  EXPECT_EQ(pool.BlockAt(guard), nullptr);
  EXPECT_EQ(pool.BlockAt(second + 1), second);
  const void* before = nullptr;
  const void* after = nullptr;
  pool.Neighbours(guard, &before, &after);
  EXPECT_EQ(before, first);
  EXPECT_EQ(after, second);
}

}  // namespace
