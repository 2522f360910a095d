// POSIX: the malloc family (or the sanitizer's hooks) counting every allocation and free.
#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "channel-host/harness/heap/allocation_counter.h"
#include "channel-host/harness/heap/guarded_heap.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<bool> failing{false};
std::atomic<const void*> sparedLibrary{nullptr};  // the base of the library failing spares
std::atomic<std::size_t> allocations{0};
std::atomic<std::size_t> frees{0};

void NoteAllocation() {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
}

void NoteFree(const void* memory) {
  if (memory && counting.load(std::memory_order_relaxed)) frees.fetch_add(1);
}

}  // namespace

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define COUNT_THROUGH_SANITIZER 1
#endif
#endif

#if defined(COUNT_THROUGH_SANITIZER)
#include <sanitizer/allocator_interface.h>
// The sanitizer owns the malloc family and guards its blocks itself; it reports every allocation
// and free to these hooks, and the module's blocks are followed from them.
extern "C" __attribute__((visibility("default"))) void __sanitizer_malloc_hook(
    const volatile void* given, std::size_t size) {
  NoteAllocation();
  if (ModuleTakesNow()) {
    TakeGuardedBlock(size, 1);  // counts it; the sanitizer's heap has placed it already
    FollowBlock(const_cast<void*>(given), size, nullptr, nullptr);
  }
}
extern "C" __attribute__((visibility("default"))) void __sanitizer_free_hook(
    const volatile void* memory) {
  NoteFree(const_cast<const void*>(memory));
  ForgetModuleBlock(const_cast<const void*>(memory));
}
#else
#include <dlfcn.h>

namespace {
// A heap given no memory is the module's: the host library's own blocks, taken by its code
// while the module runs (a channel's base state, made by the module's constructor), are given.
bool Spared(const void* caller) {
  const void* spared = sparedLibrary.load(std::memory_order_relaxed);
  Dl_info found;
  return spared && dladdr(caller, &found) && found.dli_fbase == spared;
}

std::atomic<long> bytesInUse{0};
const std::size_t DefaultAlignment = alignof(std::max_align_t);

extern "C" void __libc_free(void*);
void GiveToRuntime(void* memory, void*) {
  __libc_free(memory);
}

// The C library's malloc_usable_size, which ours stands in front of (it has no other name to call
// it by), found at the first call: a successful lookup takes no memory.
std::size_t LibraryUsableSize(void* memory) {
  using UsableSize = std::size_t (*)(void*);
  static std::atomic<UsableSize> library{nullptr};
  UsableSize found = library.load(std::memory_order_relaxed);
  if (!found) {
    found = reinterpret_cast<UsableSize>(dlsym(RTLD_NEXT, "malloc_usable_size"));
    library.store(found, std::memory_order_relaxed);
  }
  return found(memory);
}

// The allocator of the next block this thread takes: the language's operators say so before the
// C++ library's own take the block from malloc, whose call takes it back.
thread_local Allocator nextAllocator = Allocator::Malloc;

// An allocation of `size` for `caller`, refused while failing; the module's (a block taken now,
// unless told) is guarded where the pool has room, or taken by `allocate` and followed; anyone
// else's taken by `allocate`.
template <typename Allocate>
void* Counted(std::size_t size, std::size_t alignment, const void* caller, Allocate allocate,
              bool module = ModuleTakesNow()) {
  const Allocator allocator = nextAllocator;
  nextAllocator = Allocator::Malloc;
  NoteAllocation();
  if (failing && !Spared(caller)) {
    if (module) CountAllocation();
    return nullptr;
  }
  void* given = module ? TakeGuardedBlock(size, alignment, allocator) : nullptr;
  if (given) {
    bytesInUse.fetch_add(static_cast<long>(size));
    return given;
  }
  given = allocate();
  if (!given) return nullptr;
  if (module) {
    FollowBlock(given, size, GiveToRuntime, nullptr, false, allocator);
    bytesInUse.fetch_add(static_cast<long>(size));
  } else {
    bytesInUse.fetch_add(static_cast<long>(LibraryUsableSize(given)));
  }
  return given;
}

// A free of a block of the module's by `allocator`: held by the guarded heap, which ends the
// process at a fault. False for anyone else's.
bool ModuleFreed(void* memory, const void* caller, Allocator allocator) {
  std::size_t size = 0;
  if (!GuardedHeapStarted() && !ModuleTakesNow() && !IsModuleBlock(memory)) return false;
  if (!ReleaseModuleBlock(memory, caller, &size, allocator)) return false;
  bytesInUse.fetch_sub(static_cast<long>(size));
  return true;
}

void Freed(void* memory, const void* caller, Allocator allocator) {
  if (!memory) return;
  NoteFree(memory);
  if (ModuleFreed(memory, caller, allocator)) return;
  bytesInUse.fetch_sub(static_cast<long>(LibraryUsableSize(memory)));
  __libc_free(memory);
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

#define INTERPOSED __attribute__((visibility("default")))
INTERPOSED void* malloc(std::size_t size) {
  return Counted(size, RuntimeOwnAlignment, __builtin_return_address(0),
                 [=] { return __libc_malloc(size); });
}
INTERPOSED void* calloc(std::size_t count, std::size_t size) {
  if (size && count > static_cast<std::size_t>(-1) / size) {
    errno = ENOMEM;
    return nullptr;
  }
  void* given = Counted(count * size, RuntimeOwnAlignment, __builtin_return_address(0),
                        [=] { return __libc_calloc(count, size); });
  // A guarded block comes filled, not zeroed.
  if (given && IsModuleBlock(given)) std::memset(given, 0, count * size);
  return given;
}
INTERPOSED void* realloc(void* memory, std::size_t size) {
  if (!memory) return malloc(size);
  std::size_t moduleSize = 0;
  const bool moduleBlock = IsModuleBlock(memory, &moduleSize);
  if (moduleBlock || ModuleTakesNow()) {
    if (failing) {
      NoteAllocation();
      CountAllocation();
      return nullptr;
    }
    if (moduleBlock) {
      void* moved =
          MoveModuleBlock(memory, size, __builtin_return_address(0), [](std::size_t grown) {
            return Counted(
                grown, RuntimeOwnAlignment, nullptr, [=] { return __libc_malloc(grown); }, true);
          });
      if (moved || size == 0) bytesInUse.fetch_sub(static_cast<long>(moduleSize));
      return moved;
    }
    // The host's block, grown for the module: the module's from now on.
    if (size == 0) {
      free(memory);
      return nullptr;
    }
    void* moved = malloc(size);
    if (!moved) return nullptr;
    const std::size_t kept = LibraryUsableSize(memory);
    std::memcpy(moved, memory, kept < size ? kept : size);
    free(memory);
    return moved;
  }
  NoteAllocation();
  if (failing) return nullptr;
  const long before = static_cast<long>(LibraryUsableSize(memory));
  void* given = __libc_realloc(memory, size);
  if (given || size == 0) {
    bytesInUse.fetch_sub(before);
    NoteFree(memory);
  }
  if (given) bytesInUse.fetch_add(static_cast<long>(LibraryUsableSize(given)));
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
  return Counted(size, alignment > DefaultAlignment ? alignment : DefaultAlignment,
                 __builtin_return_address(0), [=] { return __libc_memalign(alignment, size); });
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
  return Counted(size, 4096, __builtin_return_address(0), [=] { return __libc_valloc(size); });
}
INTERPOSED void* pvalloc(std::size_t size) {
  return Counted(size, 4096, __builtin_return_address(0), [=] { return __libc_pvalloc(size); });
}
INTERPOSED void free(void* memory) {
  Freed(memory, __builtin_return_address(0), Allocator::Malloc);
}
// A block of the module's is as large as it asked: a pooled one has no header the C library
// could read.
INTERPOSED std::size_t malloc_usable_size(void* memory) {
  std::size_t size = 0;
  if (memory && IsModuleBlock(memory, &size)) return size;
  return LibraryUsableSize(memory);
}
}

// The language's allocation operators, every form, so that a block is given back only by the
// allocator that took it. Each takes its block through the C++ library's own operator (by its
// name in the Itanium ABI), which throws or gives null as the language says when malloc has none.
namespace {
// The library's operators that take, and their names.
enum LibraryOperator {
  PlainNew,
  PlainNewArray,
  NothrowNew,
  NothrowNewArray,
  AlignedNew,
  AlignedNewArray,
  AlignedNothrowNew,
  AlignedNothrowNewArray,
  LibraryOperators
};
const char* const LibraryOperatorNames[LibraryOperators] = {"_Znwm",
                                                            "_Znam",
                                                            "_ZnwmRKSt9nothrow_t",
                                                            "_ZnamRKSt9nothrow_t",
                                                            "_ZnwmSt11align_val_t",
                                                            "_ZnamSt11align_val_t",
                                                            "_ZnwmSt11align_val_tRKSt9nothrow_t",
                                                            "_ZnamSt11align_val_tRKSt9nothrow_t"};
std::atomic<void*> libraryOperators[LibraryOperators];

// A block taken by `allocator` through the library's `taker`, found at its first call.
template <typename... Arguments>
void* TakenBy(Allocator allocator, LibraryOperator taker, Arguments... arguments) {
  void* library = libraryOperators[taker].load(std::memory_order_relaxed);
  if (!library) {
    library = dlsym(RTLD_NEXT, LibraryOperatorNames[taker]);
    libraryOperators[taker].store(library, std::memory_order_relaxed);
  }
  // The library's new[] takes through operator new: the outer operator names the block.
  if (nextAllocator == Allocator::Malloc) nextAllocator = allocator;
  return reinterpret_cast<void* (*)(Arguments...)>(library)(arguments...);
}
using Nothrow = const std::nothrow_t&;
const Allocator New = Allocator::New;
const Allocator NewArray = Allocator::NewArray;
}  // namespace

#define CALLER __builtin_return_address(0)

INTERPOSED void* operator new(std::size_t size) {
  return TakenBy(New, PlainNew, size);
}
INTERPOSED void* operator new[](std::size_t size) {
  return TakenBy(NewArray, PlainNewArray, size);
}
INTERPOSED void* operator new(std::size_t size, Nothrow nothrow) noexcept {
  return TakenBy<std::size_t, Nothrow>(New, NothrowNew, size, nothrow);
}
INTERPOSED void* operator new[](std::size_t size, Nothrow nothrow) noexcept {
  return TakenBy<std::size_t, Nothrow>(NewArray, NothrowNewArray, size, nothrow);
}
INTERPOSED void* operator new(std::size_t size, std::align_val_t alignment) {
  return TakenBy(New, AlignedNew, size, alignment);
}
INTERPOSED void* operator new[](std::size_t size, std::align_val_t alignment) {
  return TakenBy(NewArray, AlignedNewArray, size, alignment);
}
INTERPOSED void* operator new(std::size_t size, std::align_val_t alignment,
                              Nothrow nothrow) noexcept {
  return TakenBy<std::size_t, std::align_val_t, Nothrow>(New, AlignedNothrowNew, size, alignment,
                                                         nothrow);
}
INTERPOSED void* operator new[](std::size_t size, std::align_val_t alignment,
                                Nothrow nothrow) noexcept {
  return TakenBy<std::size_t, std::align_val_t, Nothrow>(NewArray, AlignedNothrowNewArray, size,
                                                         alignment, nothrow);
}
INTERPOSED void operator delete(void* memory) noexcept {
  Freed(memory, CALLER, New);
}
INTERPOSED void operator delete[](void* memory) noexcept {
  Freed(memory, CALLER, NewArray);
}
INTERPOSED void operator delete(void* memory, std::size_t) noexcept {
  Freed(memory, CALLER, New);
}
INTERPOSED void operator delete[](void* memory, std::size_t) noexcept {
  Freed(memory, CALLER, NewArray);
}
INTERPOSED void operator delete(void* memory, Nothrow) noexcept {
  Freed(memory, CALLER, New);
}
INTERPOSED void operator delete[](void* memory, Nothrow) noexcept {
  Freed(memory, CALLER, NewArray);
}
INTERPOSED void operator delete(void* memory, std::align_val_t) noexcept {
  Freed(memory, CALLER, New);
}
INTERPOSED void operator delete[](void* memory, std::align_val_t) noexcept {
  Freed(memory, CALLER, NewArray);
}
INTERPOSED void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
  Freed(memory, CALLER, New);
}
INTERPOSED void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
  Freed(memory, CALLER, NewArray);
}
INTERPOSED void operator delete(void* memory, std::align_val_t, Nothrow) noexcept {
  Freed(memory, CALLER, New);
}
INTERPOSED void operator delete[](void* memory, std::align_val_t, Nothrow) noexcept {
  Freed(memory, CALLER, NewArray);
}
#endif

AllocationCounter::AllocationCounter() {
  allocations = 0;
  frees = 0;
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

long AllocationCounter::BytesInUse() {
#if defined(COUNT_THROUGH_SANITIZER)
  return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
  return bytesInUse.load();
#endif
}

void AllocationCounter::SetFailing(bool fail, const void* spare) {
  Dl_info found;
  sparedLibrary = spare && dladdr(spare, &found) ? found.dli_fbase : nullptr;
  failing = fail && CanFail();
}
bool AllocationCounter::CanFail() {
#if defined(COUNT_THROUGH_SANITIZER)
  return false;
#else
  return true;
#endif
}
