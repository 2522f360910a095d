/*
 * Answers a module's heap questions from a single process-wide allocation counter, created with
 * the ModuleHeap and deleted with it; the pointer to it is file-level, so only one ModuleHeap can
 * live at a time.
 */
#include "allocation_counter.h"
#include "module_heap.h"

namespace {
AllocationCounter* counter;
}

ModuleHeap::ModuleHeap(const ChannelModule&, Behaviour behaviour) {
  counter = new AllocationCounter;  // before failing starts
  AllocationCounter::SetFailing(behaviour == Failing);
}
ModuleHeap::~ModuleHeap() {
  // Failing ends before the counter is deleted, so the setting does not outlive the watch.
  AllocationCounter::SetFailing(false);
  delete counter;
}
size_t ModuleHeap::Allocations() const {
  return counter->Count();
}
size_t ModuleHeap::Frees() const {
  return counter->Frees();
}
int ModuleHeap::Outstanding() const {
  return counter->Outstanding();
}
size_t ModuleHeap::BlockSize(const void* address) const {
  return counter->BlockSize(address);
}
bool ModuleHeap::CanFail() {
  return AllocationCounter::CanFail();
}
