// A bounded pool of pages whose blocks each end against an inaccessible guard page.
#include "channel-host/harness/heap/guarded_pool.h"

#include <string.h>

#include "channel-host/harness/heap/page_memory.h"

namespace {
// What the slack between a block's end and its guard page holds while the block is live.
const unsigned char SlackPattern = 0xA5;
// Larger blocks would take too much of the pool; they are followed exactly, unguarded.
const size_t LargestGuarded = 64 * 1024;
const size_t NoRun = static_cast<size_t>(-1);
}  // namespace

bool GuardedPool::Reserve(size_t bytes) {
  pageSize = PageSize();
  for (; bytes >= 64 * pageSize; bytes /= 2) {
    const size_t count = bytes / pageSize;
    const size_t bitmapBytes = (count + 63) / 64 * sizeof(uint64_t);
    const size_t ownerBytes = count * sizeof(void*);
    void* room = ReservePages(bytes);
    void* bitmap = room ? TakePages(bitmapBytes) : nullptr;
    void* owned = bitmap ? TakePages(ownerBytes) : nullptr;
    if (owned) {
      base = static_cast<char*>(room);
      pages = count;
      used = static_cast<uint64_t*>(bitmap);
      owners = static_cast<const void**>(owned);
      return true;
    }
    if (bitmap) ReleasePages(bitmap, bitmapBytes);
    if (room) ReleasePages(room, bytes);
  }
  return false;
}

size_t GuardedPool::Span(size_t size, size_t alignment) const {
  const size_t span = (size + alignment - 1) / alignment * alignment;
  return span ? span : alignment;
}

size_t GuardedPool::DataPages(size_t size, size_t alignment) const {
  return (Span(size, alignment) + pageSize - 1) / pageSize;
}

size_t GuardedPool::FirstPage(const void* block, size_t size, size_t alignment) const {
  const size_t end = static_cast<size_t>(static_cast<const char*>(block) - base) +
                     Span(size, alignment);  // the guard page's start
  return end / pageSize - DataPages(size, alignment);
}

void GuardedPool::Mark(size_t first, size_t count, const void* owner) {
  for (size_t page = first; page < first + count; ++page) {
    if (owner) {
      used[page / 64] |= uint64_t(1) << (page % 64);
    } else {
      used[page / 64] &= ~(uint64_t(1) << (page % 64));
    }
    owners[page] = owner;
  }
}

size_t GuardedPool::FindRun(size_t from, size_t to, size_t count) const {
  size_t run = 0;
  for (size_t page = from; page < to; ++page) {
    if (page % 64 == 0 && used[page / 64] == ~uint64_t(0)) {
      page += 63;
      run = 0;
      continue;
    }
    if (Used(page)) {
      run = 0;
    } else if (++run == count) {
      return page + 1 - count;
    }
  }
  return NoRun;
}

void* GuardedPool::Take(size_t size, size_t alignment) {
  if (!base || alignment > pageSize || size > LargestGuarded) return nullptr;
  const size_t data = DataPages(size, alignment);
  size_t first = FindRun(rover, pages, data + 1);
  if (first == NoRun)
    first = FindRun(0, rover + data + 1 < pages ? rover + data + 1 : pages, data + 1);
  if (first == NoRun) return nullptr;
  char* dataStart = base + first * pageSize;
  if (!MakePagesAccessible(dataStart, data * pageSize)) return nullptr;
  // Pages made accessible are zero: a block needs no clearing.
  char* block = dataStart + data * pageSize - Span(size, alignment);
  memset(block + size, SlackPattern, Span(size, alignment) - size);
  Mark(first, data + 1, block);
  rover = first + data + 1;
  return block;
}

void GuardedPool::Retire(const void* block, size_t size, size_t alignment) {
  MakePagesInaccessible(base + FirstPage(block, size, alignment) * pageSize,
                        DataPages(size, alignment) * pageSize);
}

void GuardedPool::GiveBack(const void* block, size_t size, size_t alignment) {
  Mark(FirstPage(block, size, alignment), DataPages(size, alignment) + 1, nullptr);
}

bool GuardedPool::Holds(const void* address) const {
  const char* at = static_cast<const char*>(address);
  return base && at >= base && at < base + pages * pageSize;
}

const void* GuardedPool::BlockAt(const void* address) const {
  if (!Holds(address)) return nullptr;
  return owners[static_cast<size_t>(static_cast<const char*>(address) - base) / pageSize];
}

size_t GuardedPool::WrittenPast(const void* block, size_t size, size_t alignment) const {
  const unsigned char* slack = static_cast<const unsigned char*>(block) + size;
  for (size_t i = Span(size, alignment) - size; i > 0; --i) {
    if (slack[i - 1] != SlackPattern) return i;
  }
  return 0;
}
