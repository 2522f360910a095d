// The module's guarded heap: each block followed and guarded, frees held back, faults named.
#include "channel-host/harness/heap/guarded_heap.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "channel-host/harness/heap/guarded_pool.h"
#include "channel-host/harness/heap/page_memory.h"
#include "channel-host/harness/module_file/code_place.h"
#include "veltrane/base/format_text.h"

namespace {

#if defined(_WIN32)
const size_t PoolBytes = 32 << 20;  // a 32-bit process's address space is dear
#else
const size_t PoolBytes = 64 << 20;
#endif
// Freed blocks held back, inaccessible, before their memory is given again.
const size_t QuarantineRoom = 4096;
// The alignment the runtimes' heaps give any block. A block asked for with it is aligned only
// as its size needs (the largest power of two dividing it, as every object's size is a multiple
// of its alignment), so that it ends exactly on its guard page.
#if defined(_WIN32)
const size_t RuntimeAlignment = 8;
#else
const size_t RuntimeAlignment = alignof(max_align_t);
#endif
// Blocks of one size are placed against their guard page at their end and at their start in
// turn, the first at its end: a bit for each size below this (larger ones share) says where the
// next goes.
const size_t PlacementSizes = 4096;

bool started;
bool guarding;
int watches;
void (*faultReport)(const char* description);
GuardedPool pool;
HeapBlocks blocks;
unsigned long allocations;
unsigned long frees;
long bytesApartFromWalk;  // ModuleBytesApartFromRuntime
const void** quarantine;  // a ring of freed blocks' addresses, oldest first
size_t quarantineStart, quarantineCount;
bool busy;
uint64_t nextAtStart[PlacementSizes / 64];
unsigned char freshFill = DefaultFreshFill;

struct Lock {
  Lock() {
    while (__atomic_test_and_set(&busy, __ATOMIC_ACQUIRE)) {
    }
  }
  ~Lock() { __atomic_clear(&busy, __ATOMIC_RELEASE); }
};

// How far before its first element a block of new[]'s begins at most: new[] of objects with a
// destructor keeps their count in front of them.
const size_t ArrayCountRoom = 2 * sizeof(size_t);

// The live block of new[]'s whose first element `address` may be, freed by another allocator:
// the pooled block `owner` holding it, or one just before it.
const HeapBlock* ArrayAround(const void* address, const void* owner, Allocator freer) {
  if (freer == Allocator::NewArray) return nullptr;
  const char* at = static_cast<const char*>(address);
  const HeapBlock* block = owner ? blocks.Find(owner) : nullptr;
  for (size_t before = sizeof(size_t); !block && before <= ArrayCountRoom; before *= 2) {
    block = blocks.Find(at - before);
  }
  if (!block || block->isFreed || block->allocator != Allocator::NewArray) return nullptr;
  const char* start = static_cast<const char*>(block->address);
  return at > start && at <= start + ArrayCountRoom ? block : nullptr;
}

unsigned long Address(const void* address) {
  return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(address));
}

// "a block of 24 bytes taken during InitDLL".
void DescribeBlock(const HeapBlock& block, char* room, size_t size) {
  char taken[48];
  DescribeHostCall(block.taken, taken, sizeof taken);
  FormatText(room, size, "a block of %lu byte%s taken during %s",
             static_cast<unsigned long>(block.size), block.size == 1 ? "" : "s", taken);
}

// What takes and what frees an allocator's blocks: "new[]", "delete[]".
const char* TakerOf(Allocator allocator) {
  return allocator == Allocator::New        ? "new"
         : allocator == Allocator::NewArray ? "new[]"
                                            : "malloc";
}
const char* FreerOf(Allocator allocator) {
  return allocator == Allocator::New        ? "delete"
         : allocator == Allocator::NewArray ? "delete[]"
                                            : "free";
}

// "freed with delete a block of 40 bytes taken by new[] during InitDLL".
void DescribeMismatch(const HeapBlock& block, Allocator freer, char* room, size_t size) {
  char taken[48];
  DescribeHostCall(block.taken, taken, sizeof taken);
  FormatText(room, size, "freed with %s a block of %lu byte%s taken by %s during %s",
             FreerOf(freer), static_cast<unsigned long>(block.size), block.size == 1 ? "" : "s",
             TakerOf(block.allocator), taken);
}

// Ends the process with the line of a fault found at a call of the heap.
[[noreturn]] void Fault(const char* description) {
  if (faultReport) faultReport(description);
  fprintf(stderr, "channel-host: %s\n", description);
  abort();
}

// " during the deleting destructor, at X.so+0x1a2b": where a free that faulted was made.
void DescribeFree(const void* caller, char* room, size_t size) {
  char call[48], place[160];
  DescribeHostCall(CurrentHostCall(), call, sizeof call);
  DescribeCodePlace(ModuleCaller(caller), place, sizeof place);
  FormatText(room, size, "during %s%s", call, place);
}

// What `block` adds to a walk of the runtime's heap to give what the process holds: a live one
// the walk misses adds its size, a walked one held freed takes it away.
long ApartFromWalk(const HeapBlock& block) {
  const long size = static_cast<long>(block.size);
  if (block.walked) return block.isFreed ? -size : 0;
  return block.isFreed ? 0 : size;
}

// Gives a held block's memory back, to the pool or the runtime.
void GiveBack(const void* address) {
  HeapBlock* block = blocks.Find(address);
  if (!block) return;
  bytesApartFromWalk -= ApartFromWalk(*block);
  if (block->pooled) {
    pool.GiveBack(block->address, block->size);
  } else if (block->release) {
    block->release(const_cast<void*>(block->address), block->context);
  }
  blocks.Remove(address);
}

void GiveBackOldest() {
  GiveBack(quarantine[quarantineStart]);
  quarantineStart = (quarantineStart + 1) % QuarantineRoom;
  --quarantineCount;
}

void Hold(const void* address) {
  if (quarantineCount == QuarantineRoom) GiveBackOldest();
  quarantine[(quarantineStart + quarantineCount++) % QuarantineRoom] = address;
}

void Follow(const void* address, size_t size, bool pooled, bool walked,
            void (*release)(void*, void*), void* context, Allocator allocator) {
  HeapBlock block;
  block.address = address;
  block.size = size;
  block.serial = allocations;
  block.taken = CurrentHostCall();
  block.pooled = pooled;
  block.walked = walked;
  block.release = release;
  block.context = context;
  block.allocator = allocator;
  if (blocks.Add(block)) bytesApartFromWalk += ApartFromWalk(block);
}

// Whether the next block of `size` goes at the start of its pages; the one after goes at the
// other side.
bool NextAtStart(size_t size) {
  const size_t bit = size % PlacementSizes;
  uint64_t& word = nextAtStart[bit / 64];
  const uint64_t mask = uint64_t(1) << (bit % 64);
  const bool atStart = (word & mask) != 0;
  word ^= mask;
  return atStart;
}

// The alignment a block of `size` is placed at: one the module named as it asked, the
// runtime's own no more than the size needs (every object's size is a multiple of its alignment).
size_t AlignmentFor(size_t size, size_t alignment) {
  if (alignment != RuntimeOwnAlignment) return alignment;
  if (!size) return RuntimeAlignment;
  const size_t sizeNeeds = size & (~size + 1);  // its lowest set bit
  return sizeNeeds < RuntimeAlignment ? sizeNeeds : RuntimeAlignment;
}

}  // namespace

void StartGuardedHeap(bool guard) {
  Lock lock;
  if (started) return;
  started = true;
  quarantine = static_cast<const void**>(TakePages(QuarantineRoom * sizeof(void*)));
  guarding = guard && quarantine && pool.Reserve(PoolBytes);
  // Finding the module's frame at a fault needs what the first look at the stack loads.
  ModuleCaller(nullptr);
}

bool GuardedHeapStarted() {
  return started;
}

void SetHeapFaultReport(void (*report)(const char* description)) {
  faultReport = report;
}

void OpenHeapWatch() {
  ++watches;
}
void CloseHeapWatch() {
  --watches;
}
bool ModuleTakesNow() {
  return watches > 0 || (started && CurrentHostCall().name);
}

void* TakeGuardedBlock(size_t size, size_t alignment, Allocator allocator) {
  Lock lock;
  ++allocations;
  if (!guarding) return nullptr;
  const size_t aligned = AlignmentFor(size, alignment);
  const bool atStart = NextAtStart(size);
  void* given = pool.Take(size, aligned, atStart, freshFill);
  while (!given && quarantineCount > 0) {
    GiveBackOldest();
    given = pool.Take(size, aligned, atStart, freshFill);
  }
  if (given) Follow(given, size, true, false, nullptr, nullptr, allocator);
  return given;
}

void SetFreshBlockFill(unsigned char fill) {
  Lock lock;
  freshFill = fill;
}

void FollowBlock(void* address, size_t size, void (*release)(void*, void*), void* context,
                 bool walked, Allocator allocator) {
  if (!address) return;
  Lock lock;
  Follow(address, size, false, walked, release, context, allocator);
}

void CountAllocation() {
  Lock lock;
  ++allocations;
}

bool ReleaseModuleBlock(void* address, const void* caller, size_t* size, Allocator allocator) {
  if (!address) return false;
  // The fault, told in words once the heap is let go: finding the module's frame reads the stack
  // and the loader's tables, which must not wait on the heap.
  char what[160] = "";
  {
    Lock lock;
    HeapBlock* block = blocks.Find(address);
    const void* owner = block ? nullptr : pool.BlockAt(address);
    char described[96] = "a block";
    if (block) DescribeBlock(*block, described, sizeof described);
    if (block && !block->isFreed && block->allocator != allocator &&
        block->allocator != Allocator::Any) {
      DescribeMismatch(*block, allocator, what, sizeof what - 1);
      strcat(what, ",");
    } else if (block && !block->isFreed) {
      const size_t past = block->pooled ? pool.WrittenPast(address, block->size) : 0;
      const size_t before = block->pooled ? pool.WrittenBefore(address) : 0;
      if (!past && !before) {
        ++frees;
        if (size) *size = block->size;
        bytesApartFromWalk -= ApartFromWalk(*block);
        block->isFreed = true;
        block->freed = CurrentHostCall();
        bytesApartFromWalk += ApartFromWalk(*block);
        if (block->pooled) pool.Retire(address, block->size);
        if (guarding) {
          Hold(address);
        } else {
          GiveBack(address);
        }
        return true;
      }
      const size_t wrong = past ? past : before;
      FormatText(what, sizeof what, "wrote %lu byte%s %s %s, seen when it was freed",
                 static_cast<unsigned long>(wrong), wrong == 1 ? "" : "s", past ? "past" : "before",
                 described);
    } else if (block) {
      char first[48];
      DescribeHostCall(block->freed, first, sizeof first);
      FormatText(what, sizeof what, "freed a block twice: %s, freed first during %s, again",
                 described, first);
    } else if (const HeapBlock* array = ArrayAround(address, owner, allocator)) {
      char mismatch[120];
      DescribeMismatch(*array, allocator, mismatch, sizeof mismatch);
      FormatText(what, sizeof what, "%s, %ld bytes into it, past the count new[] keeps,", mismatch,
                 static_cast<long>(static_cast<const char*>(address) -
                                   static_cast<const char*>(array->address)));
    } else if (owner) {
      if (const HeapBlock* held = blocks.Find(owner)) {
        DescribeBlock(*held, described, sizeof described);
      }
      FormatText(
          what, sizeof what, "freed 0x%lx, %ld bytes into %s,", Address(address),
          static_cast<long>(static_cast<const char*>(address) - static_cast<const char*>(owner)),
          described);
    }
  }
  if (!what[0]) {
    if (!ModuleTakesNow() || !OutsideEveryHeap(address)) return false;
    FormatText(what, sizeof what, "freed 0x%lx, which no heap gave,", Address(address));
  }
  char where[200], fault[MaxHeapFaultText];
  DescribeFree(caller, where, sizeof where);
  FormatText(fault, sizeof fault, "%s %s", what, where);
  Fault(fault);
}

void ForgetModuleBlock(const void* address) {
  Lock lock;
  const HeapBlock* block = blocks.Find(address);
  if (!block) return;
  ++frees;
  bytesApartFromWalk -= ApartFromWalk(*block);
  blocks.Remove(address);
}

size_t ModuleBlockSize(const void* address) {
  size_t size = 0;
  return IsModuleBlock(address, &size) ? size : 0;
}

bool IsModuleBlock(const void* address, size_t* size) {
  Lock lock;
  const HeapBlock* block = blocks.Find(address);
  if (!block || block->isFreed) return false;
  if (size) *size = block->size;
  return true;
}

unsigned long ModuleAllocations() {
  Lock lock;
  return allocations;
}
unsigned long ModuleFrees() {
  Lock lock;
  return frees;
}

int LiveBlocksSince(unsigned long since, char* room, size_t size) {
  Lock lock;
  const int Shown = 3;
  const HeapBlock* shown[Shown] = {};
  int live = 0;
  blocks.ForEach([&](const HeapBlock& block) {
    if (block.isFreed || block.serial <= since) return;
    // The earliest taken first: the order they came in.
    for (int i = 0; i < Shown; ++i) {
      if (shown[i] && shown[i]->serial < block.serial) continue;
      for (int j = Shown - 1; j > i; --j) shown[j] = shown[j - 1];
      shown[i] = &block;
      break;
    }
    ++live;
  });
  if (room && size) {
    room[0] = '\0';
    size_t used = 0;
    for (int i = 0; i < Shown && shown[i]; ++i) {
      char taken[48];
      DescribeHostCall(shown[i]->taken, taken, sizeof taken);
      FormatText(room + used, size - used, "%s%lu byte%s taken during %s", i ? ", " : "",
                 static_cast<unsigned long>(shown[i]->size), shown[i]->size == 1 ? "" : "s", taken);
      for (; room[used]; ++used) {
      }
    }
    if (live > Shown) FormatText(room + used, size - used, " and %d more", live - Shown);
  }
  return live;
}

long ModuleBytesApartFromRuntime() {
  Lock lock;
  return bytesApartFromWalk;
}

bool HeapFollowingLost() {
  Lock lock;
  return blocks.Lost();
}

bool DescribeHeapFault(const void* address, int access, const void* moduleCode, char* room,
                       size_t size) {
  if (!started || !pool.Holds(address)) return false;
  const char* at = static_cast<const char*>(address);
  const HeapBlock* block = nullptr;
  if (const void* owner = pool.BlockAt(address)) {
    block = blocks.Find(owner);
  } else {
    // A guard page, or one unused: the fault is the nearer block's.
    const void* before = nullptr;
    const void* after = nullptr;
    pool.Neighbours(address, &before, &after);
    const HeapBlock* ending = before ? blocks.Find(before) : nullptr;
    const HeapBlock* starting = after ? blocks.Find(after) : nullptr;
    const size_t pastEnding =
        ending ? static_cast<size_t>(at - static_cast<const char*>(ending->address)) - ending->size
               : static_cast<size_t>(-1);
    const size_t beforeStarting =
        starting ? static_cast<size_t>(static_cast<const char*>(starting->address) - at)
                 : static_cast<size_t>(-1);
    block = pastEnding <= beforeStarting ? ending : starting;
  }
  if (!block) return false;
  char described[96];
  DescribeBlock(*block, described, sizeof described);
  const char* verb = access == 1 ? "wrote" : access == 0 ? "read" : "touched";
  const char* start = static_cast<const char*>(block->address);
  char what[160];
  if (block->isFreed) {
    char freed[48], taken[48];
    DescribeHostCall(block->freed, freed, sizeof freed);
    DescribeHostCall(block->taken, taken, sizeof taken);
    FormatText(what, sizeof what,
               "%s%s a block of %lu bytes freed during %s (taken during %s), %lu bytes into it",
               verb, access == 1 ? " to" : "", static_cast<unsigned long>(block->size), freed,
               taken, static_cast<unsigned long>(at - start));
  } else if (at == start + block->size) {
    // The access may have begun inside the block: the fault names the first byte past its end.
    FormatText(what, sizeof what, "%s past the end of %s, reaching the byte after it", verb,
               described);
  } else if (at > start + block->size) {
    FormatText(what, sizeof what, "%s past the end of %s, %lu bytes after it", verb, described,
               static_cast<unsigned long>(at - start - block->size));
  } else {
    FormatText(what, sizeof what, "%s before the start of %s, %lu bytes before it", verb, described,
               static_cast<unsigned long>(start - at));
  }
  char call[48], place[160];
  DescribeHostCall(CurrentHostCall(), call, sizeof call);
  DescribeCodePlace(moduleCode, place, sizeof place);
  FormatText(room, size, "%s, during %s%s", what, call, place);
  return true;
}
