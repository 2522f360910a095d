// A module's heap watch, the same on every platform: its counts, live blocks and their sizes.
#include "channel-host/harness/heap/module_heap.h"

#include "channel-host/harness/heap/guarded_heap.h"

size_t ModuleHeap::Allocations() const {
  return ModuleAllocations() - allocationsBefore;
}
size_t ModuleHeap::Frees() const {
  return ModuleFrees() - freesBefore;
}
int ModuleHeap::Outstanding(char* room, size_t size) const {
  return LiveBlocksSince(allocationsBefore, room, size);
}
size_t ModuleHeap::BlockSize(const void* address) const {
  return ModuleBlockSize(address);
}
bool ModuleHeap::LostCount() {
  return HeapFollowingLost();
}
