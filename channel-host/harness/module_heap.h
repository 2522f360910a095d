// A module's heap as its code reaches it, for the life of the object: every allocation and free
// counted, and the blocks given kept, or every allocation failing. Natively that is the
// process's heap, through the allocation counter over the whole malloc family; on Windows the
// module's own imports of the C runtimes' and the process heap's functions, patched in its
// import table, so that the host's allocations are not the module's.
#pragma once

#include <stddef.h>

#include "../../veltrane/module_loader.h"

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
  // Blocks given since the watch began and not freed yet; the size of one of them, or 0 when the
  // address is not such a block.
  int Outstanding() const;
  size_t BlockSize(const void* address) const;
  // False where allocations cannot be made to fail: natively under the address sanitizer, which
  // owns malloc.
  static bool CanFail();
};
