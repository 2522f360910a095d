// Windows: the bytes the C runtime's heap holds now, with the module's blocks its walk misses.
#include <malloc.h>

#include "channel-host/harness/heap/guarded_heap.h"
#include "channel-host/harness/heap/heap_in_use.h"

// The C runtime's heap, which the module's malloc and operator new and the host's own take from,
// with the module's blocks that its walk cannot see: those in the guarded pool, and those of other
// heaps (the process heap's HeapAlloc, another C runtime's). Direct3D's own allocations are on the
// system's heaps, not in it.
long HeapInUse() {
  _HEAPINFO entry = {};
  long used = 0;
  int status = _HEAPOK;
  while ((status = _heapwalk(&entry)) == _HEAPOK) {
    if (entry._useflag == _USEDENTRY) used += static_cast<long>(entry._size);
  }
  return status == _HEAPEND ? used + ModuleBytesApartFromRuntime() : -1;
}
