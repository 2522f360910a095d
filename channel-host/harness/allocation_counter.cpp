#include "allocation_counter.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "heap_blocks.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<bool> failing{false};
std::atomic<std::size_t> allocations{0};
std::atomic<std::size_t> frees{0};
std::atomic_flag blocksBusy = ATOMIC_FLAG_INIT;
HeapBlocks blocks;

struct BlocksLock {
  BlocksLock() {
    while (blocksBusy.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~BlocksLock() { blocksBusy.clear(std::memory_order_release); }
};

void NoteAllocation(const void* given, std::size_t size) {
  if (!counting.load(std::memory_order_relaxed)) return;
  allocations.fetch_add(1);
  BlocksLock lock;
  blocks.Add(given, size);
}

void NoteFree(const void* memory) {
  if (!memory || !counting.load(std::memory_order_relaxed)) return;
  frees.fetch_add(1);
  BlocksLock lock;
  blocks.Remove(memory);
}

}  // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define COUNT_THROUGH_SANITIZER 1
#endif
#endif

#if defined(COUNT_THROUGH_SANITIZER)
#include <sanitizer/allocator_interface.h>
// The sanitizer owns the malloc family; it reports every allocation and free to these hooks.
extern "C" __attribute__((visibility("default"))) void __sanitizer_malloc_hook(
    const volatile void* given, std::size_t size) {
  NoteAllocation(const_cast<const void*>(given), size);
}
extern "C" __attribute__((visibility("default"))) void __sanitizer_free_hook(
    const volatile void* memory) {
  NoteFree(const_cast<const void*>(memory));
}
#else
extern "C" std::size_t malloc_usable_size(void*);

namespace {
std::atomic<long> bytesInUse{0};

// How much of the heap the process holds, kept whether a counter is alive or not.
void Held(void* memory) {
  if (memory) bytesInUse.fetch_add(static_cast<long>(malloc_usable_size(memory)));
}
void Released(void* memory) {
  if (memory) bytesInUse.fetch_sub(static_cast<long>(malloc_usable_size(memory)));
}

// A counted allocation of `size` that `allocate` makes unless the heap is failing.
template <typename Allocate>
void* Counted(std::size_t size, Allocate allocate) {
  void* given = failing ? nullptr : allocate();
  Held(given);
  NoteAllocation(given, size);
  return given;
}
}  // namespace

// Every malloc family call in the process, from any library, lands here first; what the C
// library builds on them (strdup, getline, operator new...) reaches malloc through these too.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void* __libc_valloc(std::size_t);
void* __libc_pvalloc(std::size_t);
void __libc_free(void*);

#define INTERPOSED __attribute__((visibility("default")))
INTERPOSED void* malloc(std::size_t size) {
  return Counted(size, [=] { return __libc_malloc(size); });
}
INTERPOSED void* calloc(std::size_t count, std::size_t size) {
  return Counted(count * size, [=] { return __libc_calloc(count, size); });
}
INTERPOSED void* realloc(void* memory, std::size_t size) {
  if (failing) {
    NoteAllocation(nullptr, size);
    return nullptr;
  }
  const long before = memory ? static_cast<long>(malloc_usable_size(memory)) : 0;
  void* given = __libc_realloc(memory, size);
  if (given || size == 0) {
    bytesInUse.fetch_sub(before);
    NoteFree(memory);
  }
  Held(given);
  NoteAllocation(given, size);
  return given;
}
INTERPOSED void* reallocarray(void* memory, std::size_t count, std::size_t size) {
  if (size && count > static_cast<std::size_t>(-1) / size) {
    errno = ENOMEM;
    return nullptr;
  }
  return realloc(memory, count * size);
}
INTERPOSED void* memalign(std::size_t alignment, std::size_t size) {
  return Counted(size, [=] { return __libc_memalign(alignment, size); });
}
INTERPOSED void* aligned_alloc(std::size_t alignment, std::size_t size) {
  return memalign(alignment, size);
}
INTERPOSED int posix_memalign(void** memory, std::size_t alignment, std::size_t size) {
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return EINVAL;
  void* given = memalign(alignment, size);
  if (!given) return ENOMEM;
  *memory = given;
  return 0;
}
INTERPOSED void* valloc(std::size_t size) {
  return Counted(size, [=] { return __libc_valloc(size); });
}
INTERPOSED void* pvalloc(std::size_t size) {
  return Counted(size, [=] { return __libc_pvalloc(size); });
}
INTERPOSED void free(void* memory) {
  Released(memory);
  NoteFree(memory);
  __libc_free(memory);
}
}
#endif

AllocationCounter::AllocationCounter() {
  allocations = 0;
  frees = 0;
  {
    BlocksLock lock;
    blocks.Clear();
  }
  counting = true;
}
AllocationCounter::~AllocationCounter() {
  counting = false;
}
std::size_t AllocationCounter::Count() const {
  return allocations.load();
}
std::size_t AllocationCounter::Frees() const {
  return frees.load();
}
int AllocationCounter::Outstanding() const {
  BlocksLock lock;
  return blocks.Count();
}
std::size_t AllocationCounter::BlockSize(const void* address) const {
  BlocksLock lock;
  return blocks.SizeOf(address);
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
