#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<bool> counting{false};
std::atomic<bool> failing{false};
std::atomic<std::size_t> allocations{0};

void Note() {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
}

}  // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define COUNT_THROUGH_SANITIZER 1
#endif
#endif

#if defined(COUNT_THROUGH_SANITIZER)
#include <sanitizer/allocator_interface.h>
// The sanitizer owns malloc; it reports every allocation to this hook.
extern "C" __attribute__((visibility("default"))) void __sanitizer_malloc_hook(const volatile void*,
                                                                               std::size_t) {
  Note();
}
#else
// Every malloc family call in the process, from any library, lands here first.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);

void __libc_free(void*);
std::size_t malloc_usable_size(void*);
}

namespace {

std::atomic<long> bytesInUse{0};

// What the heap gives, and how much of it the process holds.
void* Held(void* memory) {
  if (memory) bytesInUse.fetch_add(static_cast<long>(malloc_usable_size(memory)));
  return memory;
}
void Release(void* memory) {
  if (memory) bytesInUse.fetch_sub(static_cast<long>(malloc_usable_size(memory)));
}

}  // namespace

extern "C" {
#define INTERPOSED __attribute__((visibility("default")))

INTERPOSED void* malloc(std::size_t size) {
  Note();
  return failing ? nullptr : Held(__libc_malloc(size));
}
INTERPOSED void* calloc(std::size_t count, std::size_t size) {
  Note();
  return failing ? nullptr : Held(__libc_calloc(count, size));
}
INTERPOSED void* realloc(void* memory, std::size_t size) {
  Note();
  if (failing) return nullptr;
  const long before = memory ? static_cast<long>(malloc_usable_size(memory)) : 0;
  void* grown = __libc_realloc(memory, size);
  if (grown || size == 0) bytesInUse.fetch_sub(before);
  return Held(grown);
}
INTERPOSED void* memalign(std::size_t alignment, std::size_t size) {
  Note();
  return failing ? nullptr : Held(__libc_memalign(alignment, size));
}
INTERPOSED void* aligned_alloc(std::size_t alignment, std::size_t size) {
  return memalign(alignment, size);
}
INTERPOSED int posix_memalign(void** memory, std::size_t alignment, std::size_t size) {
  *memory = memalign(alignment, size);
  return *memory ? 0 : 12;  // ENOMEM
}
INTERPOSED void free(void* memory) {
  Release(memory);
  __libc_free(memory);
}
}
#endif

AllocationCounter::AllocationCounter() {
  allocations = 0;
  counting = true;
}
AllocationCounter::~AllocationCounter() {
  counting = false;
}
std::size_t AllocationCounter::Count() const {
  return allocations.load();
}

long AllocationCounter::BytesInUse() {
#if defined(COUNT_THROUGH_SANITIZER)
  return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
  return bytesInUse.load();
#endif
}

void AllocationCounter::SetFailing(bool fail) {
  failing = fail && CanFail();
}
bool AllocationCounter::CanFail() {
#if defined(COUNT_THROUGH_SANITIZER)
  return false;
#else
  return true;
#endif
}
