// POSIX: pages straight from the system for the guarded heap, and what lies outside every heap.
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include "channel-host/harness/heap/page_memory.h"

size_t PageSize() {
  static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

void* ReservePages(size_t bytes) {
  void* at = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return at == MAP_FAILED ? nullptr : at;
}

bool MakePagesAccessible(void* at, size_t bytes) {
  return mprotect(at, bytes, PROT_READ | PROT_WRITE) == 0;
}

void MakePagesInaccessible(void* at, size_t bytes) {
  mprotect(at, bytes, PROT_NONE);
  madvise(at, bytes, MADV_DONTNEED);
}

void* TakePages(size_t bytes) {
  void* at = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return at == MAP_FAILED ? nullptr : at;
}

void ReleasePages(void* at, size_t bytes) {
  munmap(at, bytes);
}

bool OutsideEveryHeap(const void* address) {
  Dl_info found;
  if (dladdr(address, &found) && found.dli_fbase) return true;
  // This thread's stack, from here up: the main thread's grows to 8 MiB by default.
  const char here = 0;
  const char* at = static_cast<const char*>(address);
  return at >= &here && at < &here + (8 << 20);
}
