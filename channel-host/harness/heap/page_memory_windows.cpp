// Windows: pages straight from the system for the guarded heap, and what lies outside every heap.
#include <windows.h>

#include "channel-host/harness/heap/page_memory.h"

size_t PageSize() {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  return system.dwPageSize;
}

void* ReservePages(size_t bytes) {
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS);
}

bool MakePagesAccessible(void* at, size_t bytes) {
  // Committing pages already committed succeeds and leaves their bytes as they are.
  return VirtualAlloc(at, bytes, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

void MakePagesInaccessible(void* at, size_t bytes) {
  // Decommitting keeps the range reserved, so no other allocation can land there and a stale
  // pointer faults.
  VirtualFree(at, bytes, MEM_DECOMMIT);
}

void* TakePages(size_t bytes) {
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void ReleasePages(void* at, size_t) {
  // MEM_RELEASE requires size 0 and the exact address TakePages returned, since the whole
  // reservation goes at once.
  VirtualFree(at, 0, MEM_RELEASE);
}

bool OutsideEveryHeap(const void* address) {
  MEMORY_BASIC_INFORMATION region;
  // The query fails for addresses above the user range.
  if (VirtualQuery(address, &region, sizeof region) != sizeof region) return true;
  if (region.State != MEM_COMMIT || region.Type == MEM_IMAGE) return true;
  const NT_TIB* thread = reinterpret_cast<const NT_TIB*>(NtCurrentTeb());
  // The stack grows down from StackBase, which is itself just past its end.
  return address >= thread->StackLimit && address < thread->StackBase;
}
