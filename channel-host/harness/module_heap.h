// A module's heap as its code reaches it, for the life of the object: every allocation counted,
// or every allocation failing. Natively that is the process's heap, through the allocation
// counter; on Windows the module's own imports of the C runtimes' and the system's heap
// functions, patched in its import table, so that the host's allocations are not the module's.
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
  // False where allocations cannot be made to fail: natively under the address sanitizer, which
  // owns malloc.
  static bool CanFail();
};
