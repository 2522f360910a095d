// The module's heap as a check or a fuzz run gives it: each block the module takes, by any route
// the heap watch sees, lies against an inaccessible page, at its end or at its start
// (guarded_pool.h), while the pool has room, and is followed exactly in any case (heap_blocks.h),
// with the size the module asked for and the host call it was taken during (host_call.h). A freed
// block is held back, inaccessible, for a while; a second free, a free of a pointer no heap gave,
// and a write around a block on its pages are caught at the free and end the process with one line
// that names the fault. A fault on a guard page or a freed block is named by the crash description,
// which asks DescribeHeapFault.
//
// Natively the routes are the whole malloc family (allocation_counter.cpp), and a block is the
// module's when it is taken while the harness is inside a call into the module (a host call is
// named) or while a check watches the module's heap (ModuleHeap). On Windows they are the
// module's own imports of the heap's functions (module_heap_windows.cpp): every block taken
// through them is the module's.
#pragma once

#include <stddef.h>

#include "channel-host/harness/heap/heap_blocks.h"

// The longest line of a heap fault.
inline constexpr size_t MaxHeapFaultText = 240;

// In a check's or a fuzz run's process, before the module loads. With `guard` false (natively
// under a sanitizer, whose heap it is) blocks are followed, not placed.
void StartGuardedHeap(bool guard);
bool GuardedHeapStarted();

// How a fault found at a call of the heap ends the process: by `report`, with the line.
void SetHeapFaultReport(void (*report)(const char* description));

// Natively, while a watch is open every allocation is the module's.
void OpenHeapWatch();
void CloseHeapWatch();
// Whether an allocation made now natively is the module's.
bool ModuleTakesNow();

// A guarded block for the module, or null when the pool has no room for it: then the caller
// takes it from the runtime and follows it with FollowBlock. Counts the allocation either way.
// Blocks of a size lie against their guard page at their end and at their start in turn. One
// asked for with `RuntimeOwnAlignment` (malloc, new) is aligned only as its size needs, so that
// at its end it ends exactly on the guard page; an alignment the module named (memalign,
// _aligned_malloc) is kept whole. Its bytes are the fresh fill, never zero: the caller of an
// allocation that promises zeros clears them.
inline constexpr size_t RuntimeOwnAlignment = 0;
void* TakeGuardedBlock(size_t size, size_t alignment, Allocator allocator = Allocator::Malloc);
// What a fresh guarded block holds, so that a read of memory never written shows: checks run
// the same calls with two fills and compare.
inline constexpr unsigned char DefaultFreshFill = 0xCD;
void SetFreshBlockFill(unsigned char fill);
// A block the runtime gave the module; `release` gives it back to the runtime once the time it
// is held freed is over (null: the runtime frees it itself, under a sanitizer). `walked`: the
// block lies in the heap that HeapInUse walks (heap_in_use.h).
void FollowBlock(void* address, size_t size, void (*release)(void* address, void* context),
                 void* context, bool walked = false, Allocator allocator = Allocator::Malloc);
// An allocation the module asked for that no TakeGuardedBlock counted: refused, or given by the
// runtime alone.
void CountAllocation();

// At a free of `address` through a route of the heap, called from `caller`: true when it was a
// block of the module's, now held freed (the caller must not give it to the runtime), with its
// size; false when the heap watch has no such block, for the runtime to free. A fault ends the
// process here; a free by another allocator than the block's is one (`allocator` frees it).
bool ReleaseModuleBlock(void* address, const void* caller, size_t* size = nullptr,
                        Allocator allocator = Allocator::Malloc);
// Under a sanitizer, whose free has taken the block.
void ForgetModuleBlock(const void* address);

// The size the module asked for of a live block of its own, or 0 when `address` is none.
size_t ModuleBlockSize(const void* address);
// Whether `address` is a live block of the module's, with the size it asked for (0 too) in
// `size`: what a heap's size query answers for it, as the runtime knows no header of a pooled
// block.
bool IsModuleBlock(const void* address, size_t* size = nullptr);

// What a reallocation through a route of the heap does with a block of the module's: a new
// block from `take(size)` (null: the old one is kept and null returned), the bytes copied, the
// old one freed; with `zeroGrowth` the bytes past the old size cleared. Size 0 frees it and
// gives null.
template <typename Take>
void* MoveModuleBlock(void* address, size_t size, const void* caller, Take take,
                      bool zeroGrowth = false) {
  const size_t old = ModuleBlockSize(address);
  void* moved = size ? take(size) : nullptr;
  if (size && !moved) return nullptr;
  if (moved) {
    const unsigned char* from = static_cast<const unsigned char*>(address);
    unsigned char* to = static_cast<unsigned char*>(moved);
    for (size_t i = 0; i < old && i < size; ++i) to[i] = from[i];
    for (size_t i = old; zeroGrowth && i < size; ++i) to[i] = 0;
  }
  ReleaseModuleBlock(address, caller);
  return moved;
}

// Allocations asked for (refused ones too), and frees, since the process began.
unsigned long ModuleAllocations();
unsigned long ModuleFrees();
// The blocks taken by allocations after the first `allocations` and live now; in `room`, when
// given, the first few by size and call: "64 bytes taken during InitDLL".
int LiveBlocksSince(unsigned long allocations, char* room = nullptr, size_t size = 0);
// A block could not be followed for want of memory: counts say too little.
bool HeapFollowingLost();
// What a walk of the runtime's heap misses of the module's live blocks, in bytes: those in the
// pool and those of heaps the walk does not see, less the walked blocks held freed.
long ModuleBytesApartFromRuntime();

// For a crash at `address`: when it lies on a guard page or in a freed block, the words that
// name the fault, the block (the nearer one, for a guard page), the host call under way and
// `moduleCode`, the place in the module's code that made the access: "wrote before the start
// of a block of 24 bytes taken during InitDLL, 4 bytes before it, during the pass of frame 1
// (module.so+0x1139)"; `access` is 0 for a read, 1 for a write, -1 unknown.
bool DescribeHeapFault(const void* address, int access, const void* moduleCode, char* room,
                       size_t size);
