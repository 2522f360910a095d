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

#define INTERPOSED __attribute__((visibility("default")))
INTERPOSED void* malloc(std::size_t size) {
  Note();
  return failing ? nullptr : __libc_malloc(size);
}
INTERPOSED void* calloc(std::size_t count, std::size_t size) {
  Note();
  return failing ? nullptr : __libc_calloc(count, size);
}
INTERPOSED void* realloc(void* memory, std::size_t size) {
  Note();
  return failing ? nullptr : __libc_realloc(memory, size);
}
INTERPOSED void* memalign(std::size_t alignment, std::size_t size) {
  Note();
  return failing ? nullptr : __libc_memalign(alignment, size);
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
