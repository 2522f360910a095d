// A bounded pool of pages whose blocks each end against an inaccessible guard page.
#include "channel-host/harness/heap/guarded_pool.h"

#include <string.h>

#include "channel-host/harness/heap/page_memory.h"

namespace {
// What a live block's pages hold outside it.
const unsigned char SlackPattern = 0xA5;
// Larger blocks would take too much of the pool; they are followed exactly, unguarded.
const size_t LargestGuarded = 64 * 1024;
const size_t NoRun = static_cast<size_t>(-1);
}  // namespace

// Tries for the size asked, then for half of it each time, and gives up below 64 pages. The
// members are set only once the pages, the bitmap and the owner table are all held, so base stays
// null after a failure and Take refuses.
bool GuardedPool::Reserve(size_t bytes) {
  pageSize = PageSize();
  for (; bytes >= 64 * pageSize; bytes /= 2) {
    const size_t count = bytes / pageSize;
    // One bit a page, rounded up to whole 64-bit words: 100 pages need 2 words, 16 bytes.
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
    // Reached only when a reservation failed: what this round did get goes back before the smaller
    // try.
    if (bitmap) ReleasePages(bitmap, bitmapBytes);
    if (room) ReleasePages(room, bytes);
  }
  return false;
}

size_t GuardedPool::PageOf(const void* address) const {
  return static_cast<size_t>(static_cast<const char*>(address) - base) / pageSize;
}

size_t GuardedPool::FirstPage(const void* block) const {
  return PageOf(block);  // at either side, a block begins in its first page
}

size_t GuardedPool::DataPages(const void* block, size_t size) const {
  // Counting from the block's offset serves both placements: with 4096-byte pages, 5000 bytes
  // ending on the guard start at offset 3192, and (3192 + 5000 + 4095) / 4096 gives 2 pages. Size
  // 0 counts as one byte, as in Take.
  const size_t offset = static_cast<size_t>(static_cast<const char*>(block) - base) % pageSize;
  const size_t count = (offset + (size ? size : 1) + pageSize - 1) / pageSize;
  return count ? count : 1;
}

void GuardedPool::Mark(size_t first, size_t count, bool taken, const void* owner) {
  for (size_t page = first; page < first + count; ++page) {
    if (taken) {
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
    // A full word is skipped whole: 63 here and one more from the loop's own step.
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

// The alignment must not be 0, since the span is divided by it; a caller holding
// RuntimeOwnAlignment has to choose a real one first.
void* GuardedPool::Take(size_t size, size_t alignment, bool atStart, unsigned char fill) {
  if (!base || alignment > pageSize || size > LargestGuarded) return nullptr;
  const size_t least = size ? size : 1;
  const size_t span = (least + alignment - 1) / alignment * alignment;
  const size_t data = (span + pageSize - 1) / pageSize;
  size_t first = FindRun(rover, pages, data + 1);
  // The second search runs past the rover by the length of the run, so that free pages lying
  // across the rover are found too.
  if (first == NoRun)
    first = FindRun(0, rover + data + 1 < pages ? rover + data + 1 : pages, data + 1);
  if (first == NoRun) return nullptr;
  char* dataStart = base + first * pageSize;
  // The guard page is left out and keeps its inaccessible state. Nothing is marked yet, so a
  // failure here leaves the bookkeeping as it was.
  if (!MakePagesAccessible(dataStart, data * pageSize)) return nullptr;
  // At the end, 24 bytes aligned to 16 have a span of 32: the block starts 32 bytes before the
  // guard and 8 bytes of pattern follow it.
  char* block = atStart ? dataStart : dataStart + data * pageSize - span;
  memset(dataStart, SlackPattern, static_cast<size_t>(block - dataStart));
  memset(block, fill, size);
  memset(block + size, SlackPattern,
         static_cast<size_t>(dataStart + data * pageSize - block) - size);
  Mark(first, data, true, block);
  // The guard is marked used but has no owner, so no other block takes it and BlockAt gives null
  // for it.
  Mark(first + data, 1, true, nullptr);
  rover = first + data + 1;
  return block;
}

// The marks and owners stay, so BlockAt still names the block after a fault in freed memory.
// WrittenPast and WrittenBefore read these pages and must run before this.
void GuardedPool::Retire(const void* block, size_t size) {
  MakePagesInaccessible(base + FirstPage(block) * pageSize, DataPages(block, size) * pageSize);
}

// Frees the guard along with the data pages. Access is not changed here, so Retire must come
// first, with the same size.
void GuardedPool::GiveBack(const void* block, size_t size) {
  Mark(FirstPage(block), DataPages(block, size) + 1, false, nullptr);
}

bool GuardedPool::Holds(const void* address) const {
  const char* at = static_cast<const char*>(address);
  return base && at >= base && at < base + pages * pageSize;
}

const void* GuardedPool::BlockAt(const void* address) const {
  return Holds(address) ? owners[PageOf(address)] : nullptr;
}

void GuardedPool::Neighbours(const void* address, const void** before, const void** after) const {
  // A block is at most this many pages: an address further from any is none's.
  const size_t Reach = LargestGuarded / pageSize + 1;
  *before = *after = nullptr;
  if (!Holds(address)) return;
  const size_t page = PageOf(address);
  // Unused pages and guards have a null owner and are stepped over; retired blocks are still
  // found.
  for (size_t back = 1; back <= Reach && back <= page && !*before; ++back) {
    *before = owners[page - back];
  }
  for (size_t ahead = 1; ahead <= Reach && page + ahead < pages && !*after; ++ahead) {
    *after = owners[page + ahead];
  }
}

size_t GuardedPool::WrittenPast(const void* block, size_t size) const {
  const unsigned char* end = static_cast<const unsigned char*>(block) + size;
  const unsigned char* pagesEnd = reinterpret_cast<const unsigned char*>(base) +
                                  (FirstPage(block) + DataPages(block, size)) * pageSize;
  // Scans inward from the far end, so the first changed byte gives the furthest reach: a write to
  // end[2] alone returns 3. A written byte equal to the pattern goes unnoticed.
  for (size_t i = static_cast<size_t>(pagesEnd - end); i > 0; --i) {
    if (end[i - 1] != SlackPattern) return i;
  }
  return 0;
}

size_t GuardedPool::WrittenBefore(const void* block) const {
  const unsigned char* start = static_cast<const unsigned char*>(block);
  const unsigned char* pageStart =
      reinterpret_cast<const unsigned char*>(base) + FirstPage(block) * pageSize;
  // A block at the start of its page has nothing before it to scan, and the result is 0.
  for (size_t i = static_cast<size_t>(start - pageStart); i > 0; --i) {
    if (start[-static_cast<ptrdiff_t>(i)] != SlackPattern) return i;
  }
  return 0;
}
