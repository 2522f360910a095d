#include "allocation_counter.h"
#include "heap_in_use.h"

long HeapInUse() {
  return AllocationCounter::BytesInUse();
}
