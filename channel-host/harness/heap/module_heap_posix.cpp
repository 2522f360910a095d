// POSIX: the module's heap watched through the whole process's malloc family.
#include <new>

#include "channel-host/harness/heap/allocation_counter.h"
#include "channel-host/harness/heap/guarded_heap.h"
#include "channel-host/harness/heap/module_heap.h"
#include "veltrane/journal/journal.h"

void StartModuleHeap() {
  // Under the address sanitizer its heap guards the blocks, and the guarded heap follows them.
  StartGuardedHeap(AllocationCounter::CanFail());
}

void GuardLoadedModule(const ChannelModule&) {}  // the malloc family is watched already

void* NewModuleBlock(size_t size) {
  // Inside the host call that needs it, where a block is the module's; the instance's deleting
  // destructor gives it back to operator delete.
  return ::operator new(size, std::nothrow);
}

ModuleHeap::ModuleHeap(const ChannelModule&, Behaviour behaviour)
    : allocationsBefore(ModuleAllocations()), freesBefore(ModuleFrees()) {
  OpenHeapWatch();
  // Any function of the host library's names it.
  AllocationCounter::SetFailing(behaviour == Failing,
                                reinterpret_cast<const void*>(&JournalRecordCount));
}
ModuleHeap::~ModuleHeap() {
  AllocationCounter::SetFailing(false);
  CloseHeapWatch();
}
bool ModuleHeap::CanFail() {
  return AllocationCounter::CanFail();
}
