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
  AllocationCounter::SetFailing(false);
  delete counter;
}
size_t ModuleHeap::Allocations() const {
  return counter->Count();
}
bool ModuleHeap::CanFail() {
  return AllocationCounter::CanFail();
}
