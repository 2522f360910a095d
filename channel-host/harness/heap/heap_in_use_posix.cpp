// POSIX: the bytes the heap holds now, from the allocation counter.
#include "channel-host/harness/heap/allocation_counter.h"
#include "channel-host/harness/heap/heap_in_use.h"

long HeapInUse() {
  return AllocationCounter::BytesInUse();
}
