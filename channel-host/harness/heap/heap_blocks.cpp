// The table of every block a watched heap has given, by address, on pages of its own.
#include "channel-host/harness/heap/heap_blocks.h"

#include <stdint.h>

#include "channel-host/harness/heap/page_memory.h"

size_t HeapBlocks::Home(const void* address) const {
  // Blocks are aligned: the low bits say nothing, the rest are mixed.
  uint64_t key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address)) >> 3;
  key *= 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(key >> 20) & (capacity - 1);
}

bool HeapBlocks::Grow() {
  const size_t grown = capacity ? 2 * capacity : 4096;
  // Fresh pages are zero: every slot empty.
  HeapBlock* room = static_cast<HeapBlock*>(TakePages(grown * sizeof(HeapBlock)));
  if (!room) return false;
  HeapBlock* old = slots;
  const size_t oldCapacity = capacity;
  slots = room;
  capacity = grown;
  count = 0;
  for (size_t i = 0; i < oldCapacity; ++i) {
    if (old[i].address) Add(old[i]);
  }
  if (old) ReleasePages(old, oldCapacity * sizeof(HeapBlock));
  return true;
}

bool HeapBlocks::Add(const HeapBlock& block) {
  if (!block.address) return true;
  if (2 * (count + 1) > capacity && !Grow()) {
    lost = true;
    return false;
  }
  size_t i = Home(block.address);
  while (slots[i].address && slots[i].address != block.address) i = (i + 1) & (capacity - 1);
  if (!slots[i].address) ++count;
  slots[i] = block;
  return true;
}

HeapBlock* HeapBlocks::Find(const void* address) {
  if (!capacity || !address) return nullptr;
  for (size_t i = Home(address); slots[i].address; i = (i + 1) & (capacity - 1)) {
    if (slots[i].address == address) return &slots[i];
  }
  return nullptr;
}

void HeapBlocks::Remove(const void* address) {
  HeapBlock* found = Find(address);
  if (!found) return;
  // Linear probing: the blocks after the hole that would no longer be found move into it.
  size_t hole = static_cast<size_t>(found - slots);
  slots[hole] = HeapBlock();
  --count;
  for (size_t i = (hole + 1) & (capacity - 1); slots[i].address; i = (i + 1) & (capacity - 1)) {
    const size_t home = Home(slots[i].address);
    const bool reachable = hole <= i ? (home > hole && home <= i) : (home > hole || home <= i);
    if (reachable) continue;
    slots[hole] = slots[i];
    slots[i] = HeapBlock();
    hole = i;
  }
}
