// A module's heap as its code reaches it, watched for the life of the object: every allocation
// and free counted, and the blocks given followed, or every allocation failing. The blocks are
// the guarded heap's (guarded_heap.h): natively those of the whole malloc family taken while the
// harness is inside a call into the module or a watch is open; on Windows those taken through
// the module's own imports of the C runtimes' and the process heap's functions, patched in its
// import table, so that the host's allocations are not the module's.
#pragma once

#include <stddef.h>

#include "veltrane/module_file/module_loader.h"

// In a check's or a fuzz run's process: the module's heap guarded, before the module loads.
void StartModuleHeap();
// Once it has loaded: on Windows its imports are patched from here on.
void GuardLoadedModule(const ChannelModule& module);
// A block of `size` bytes for an instance that the host constructs for the module (a copy),
// taken as a block of the module's own would be; null when there is none.
void* NewModuleBlock(size_t size);

class ModuleHeap {
 public:
  enum Behaviour { Counting, Failing };
  ModuleHeap(const ChannelModule& module, Behaviour behaviour);
  ~ModuleHeap();
  ModuleHeap(const ModuleHeap&) = delete;
  ModuleHeap& operator=(const ModuleHeap&) = delete;

  // Allocations asked for so far, failed ones included.
  size_t Allocations() const;
  size_t Frees() const;
  // Blocks given since the watch began and not freed yet; in `room`, when given, the first few
  // by the size the module asked for and the call they were taken during.
  int Outstanding(char* room = nullptr, size_t size = 0) const;
  // The size the module asked for of a live block of its own, or 0 when `address` is none.
  size_t BlockSize(const void* address) const;
  // A block could not be followed for want of memory: Outstanding() may say too little.
  static bool LostCount();
  // False where allocations cannot be made to fail: natively under the address sanitizer, which
  // owns malloc.
  static bool CanFail();

 private:
  unsigned long allocationsBefore;
  unsigned long freesBefore;
};
