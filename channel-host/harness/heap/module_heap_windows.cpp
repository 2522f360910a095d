// Windows: the module's heap watched by patching its imports of the C runtimes' heap functions.
#include <stdlib.h>
#include <string.h>
#include <windows.h>
#include <winternl.h>

#include "channel-host/harness/heap/guarded_heap.h"
#include "channel-host/harness/heap/module_heap.h"
#include "channel-host/harness/module_file/c_runtimes_windows.h"
#include "channel-host/harness/module_file/import_patch_windows.h"

namespace {

// The C runtimes a module may take its heap from, and the heap functions of each.
const char* const Runtimes[] = {
    C_RUNTIME_LIBRARIES,
    "api-ms-win-crt-heap-l1-1-0.dll",
    "api-ms-win-crt-string-l1-1-0.dll",
};
const int RuntimeCount = sizeof Runtimes / sizeof Runtimes[0];
enum RuntimeFunction {
  Malloc,
  Calloc,
  Realloc,
  Recalloc,
  AlignedMalloc,
  AlignedRealloc,
  Strdup,
  Wcsdup,
  OperatorNew,
  OperatorNewArray,
  Free,
  AlignedFree,
  OperatorDelete,
  OperatorDeleteArray,
  OperatorDeleteSized,
  BlockSize,
  AlignedBlockSize,
  RuntimeFunctions
};
const char* const RuntimeFunctionNames[RuntimeFunctions] = {
    "malloc",          "calloc",           "realloc",       "_recalloc",
    "_aligned_malloc", "_aligned_realloc", "_strdup",       "_wcsdup",
    "??2@YAPAXI@Z",    "??_U@YAPAXI@Z",    "free",          "_aligned_free",
    "??3@YAXPAX@Z",    "??_V@YAXPAX@Z",    "??3@YAXPAXI@Z", "_msize",
    "_aligned_msize"};

// The process heap as the system's libraries offer it.
const char* const HeapLibraries[] = {"kernel32.dll", "kernelbase.dll",
                                     "api-ms-win-core-heap-l1-1-0.dll", "ntdll.dll"};
const int HeapLibraryCount = sizeof HeapLibraries / sizeof HeapLibraries[0];
enum HeapFunction {
  HeapAllocation,
  HeapReallocation,
  HeapRelease,
  HeapBlockSize,
  LocalAllocation,
  LocalReallocation,
  LocalRelease,
  GlobalAllocation,
  GlobalReallocation,
  GlobalRelease,
  HeapFunctions
};
const char* const HeapFunctionNames[HeapLibraryCount][HeapFunctions] = {
    {"HeapAlloc", "HeapReAlloc", "HeapFree", "HeapSize", "LocalAlloc", "LocalReAlloc", "LocalFree",
     "GlobalAlloc", "GlobalReAlloc", "GlobalFree"},
    {"HeapAlloc", "HeapReAlloc", "HeapFree", "HeapSize", "LocalAlloc", "LocalReAlloc", "LocalFree",
     "GlobalAlloc", "GlobalReAlloc", "GlobalFree"},
    {"HeapAlloc", "HeapReAlloc", "HeapFree", "HeapSize", "", "", "", "", "", ""},
    {"RtlAllocateHeap", "RtlReAllocateHeap", "RtlFreeHeap", "RtlSizeHeap", "", "", "", "", "", ""},
};

const int RuntimeSlots = RuntimeCount * RuntimeFunctions;
const int SlotCount = RuntimeSlots + HeapLibraryCount * HeapFunctions;

// What the C runtimes' and the process heap's blocks are aligned to on this target.
const size_t DefaultAlignment = 8;

bool failing;
void* originals[SlotCount];

template <typename Function, int Slot>
Function Original() {
  return reinterpret_cast<Function>(originals[Slot]);
}

// How a block that a runtime gave goes back to it: through the function in `context`.
void ReleaseThrough(void* memory, void* context) {
  reinterpret_cast<void(__cdecl*)(void*)>(context)(memory);
}
void ReleaseToHeap(void* memory, void* heap) {
  HeapFree(heap, 0, memory);
}
void ReleaseLocal(void* memory, void*) {
  LocalFree(memory);
}
void ReleaseGlobal(void* memory, void*) {
  GlobalFree(memory);
}

// Each runtime's free and _aligned_free, found once the module that imports it has loaded.
void* runtimeFrees[RuntimeCount][2];

void FindRuntimeFrees() {
  for (int i = 0; i < RuntimeCount; ++i) {
    const HMODULE runtime = GetModuleHandleA(Runtimes[i]);
    if (!runtime) continue;
    runtimeFrees[i][0] = reinterpret_cast<void*>(GetProcAddress(runtime, "free"));
    runtimeFrees[i][1] = reinterpret_cast<void*>(GetProcAddress(runtime, "_aligned_free"));
  }
}

// The runtime's function that frees what the slot's allocation gives.
template <int Slot>
void* RuntimeRelease() {
  constexpr int function = Slot % RuntimeFunctions;
  return runtimeFrees[Slot / RuntimeFunctions]
                     [function == AlignedMalloc || function == AlignedRealloc ? 1 : 0];
}

// Whether a block that goes back through `release` with `context` lies in the heap HeapInUse
// walks: channel-host's own C runtime's (heap_in_use_windows.cpp), whose functions it imports.
bool InWalkedHeap(void (*release)(void*, void*), void* context) {
  return release == ReleaseThrough && (context == reinterpret_cast<void*>(&free) ||
                                       context == reinterpret_cast<void*>(&_aligned_free));
}

// The allocator whose blocks a runtime's function takes or frees: the language's operators
// apart (which the SDK's runtime imports for its own), the malloc family and the system's heaps.
template <int Slot>
constexpr Allocator AllocatorOf() {
  constexpr int function = Slot < RuntimeSlots ? Slot % RuntimeFunctions : -1;
  if (function == OperatorNew || function == OperatorDelete || function == OperatorDeleteSized)
    return Allocator::New;
  if (function == OperatorNewArray || function == OperatorDeleteArray) return Allocator::NewArray;
  return Allocator::Malloc;
}

// A block of `size` for the module: guarded where the pool has room, else what `allocate` gives,
// followed; null while failing.
template <typename Allocate>
void* Taken(size_t size, size_t alignment, Allocate allocate,
            void (*release)(void* memory, void* context), void* context,
            Allocator allocator = Allocator::Malloc) {
  if (failing) {
    CountAllocation();
    return nullptr;
  }
  if (void* given = TakeGuardedBlock(size, alignment, allocator)) return given;
  void* given = allocate();
  FollowBlock(given, size, release, context, InWalkedHeap(release, context), allocator);
  return given;
}
template <int Slot, typename Allocate>
void* TakenFromRuntime(size_t size, size_t alignment, Allocate allocate) {
  return Taken(size, alignment, allocate, ReleaseThrough, RuntimeRelease<Slot>(),
               AllocatorOf<Slot>());
}

#define CALLER __builtin_return_address(0)

// An allocation that promises zeros: a guarded block comes filled.
void* Zeroed(void* given, size_t size) {
  if (given && IsModuleBlock(given)) memset(given, 0, size);
  return given;
}

// Each library's functions forward to that library's own for what the pool does not hold, so
// that memory goes back to its heap.
template <int Slot>
void* __cdecl SizeAllocation(size_t size) {
  return TakenFromRuntime<Slot>(size, RuntimeOwnAlignment,
                                [=] { return Original<void*(__cdecl*)(size_t), Slot>()(size); });
}
template <int Slot>
void* __cdecl CountedAllocation(size_t count, size_t size) {
  if (size && count > static_cast<size_t>(-1) / size) return nullptr;
  return Zeroed(TakenFromRuntime<Slot>(
                    count * size, RuntimeOwnAlignment,
                    [=] { return Original<void*(__cdecl*)(size_t, size_t), Slot>()(count, size); }),
                count * size);
}
// A reallocation: of a block of the module's, moved into a new one; of any other (one given
// before the watch began), the runtime's own, its result the module's from then on.
template <int Slot>
void* __cdecl Reallocation(void* memory, size_t size) {
  auto original = Original<void*(__cdecl*)(void*, size_t), Slot>();
  auto take = [=](size_t asked) {
    return TakenFromRuntime<Slot>(asked, RuntimeOwnAlignment,
                                  [=] { return original(nullptr, asked); });
  };
  if (!memory) return take(size);
  if (IsModuleBlock(memory)) return MoveModuleBlock(memory, size, CALLER, take);
  return TakenFromRuntime<Slot>(size, RuntimeOwnAlignment, [=] { return original(memory, size); });
}
template <int Slot>
void* __cdecl CountedReallocation(void* memory, size_t count, size_t size) {
  if (size && count > static_cast<size_t>(-1) / size) return nullptr;
  auto original = Original<void*(__cdecl*)(void*, size_t, size_t), Slot>();
  auto take = [=](size_t asked) {
    return TakenFromRuntime<Slot>(asked, RuntimeOwnAlignment,
                                  [=] { return original(nullptr, asked, 1); });
  };
  if (!memory) return Zeroed(take(count * size), count * size);
  if (IsModuleBlock(memory)) return MoveModuleBlock(memory, count * size, CALLER, take, true);
  return TakenFromRuntime<Slot>(count * size, RuntimeOwnAlignment,
                                [=] { return original(memory, count, size); });
}
template <int Slot>
void* __cdecl AlignedAllocation(size_t size, size_t alignment) {
  return TakenFromRuntime<Slot>(
      size, alignment > DefaultAlignment ? alignment : DefaultAlignment,
      [=] { return Original<void*(__cdecl*)(size_t, size_t), Slot>()(size, alignment); });
}
template <int Slot>
void* __cdecl AlignedReallocation(void* memory, size_t size, size_t alignment) {
  auto original = Original<void*(__cdecl*)(void*, size_t, size_t), Slot>();
  const size_t aligned = alignment > DefaultAlignment ? alignment : DefaultAlignment;
  auto take = [=](size_t asked) {
    return TakenFromRuntime<Slot>(asked, aligned,
                                  [=] { return original(nullptr, asked, alignment); });
  };
  if (!memory) return take(size);
  if (IsModuleBlock(memory)) return MoveModuleBlock(memory, size, CALLER, take);
  return TakenFromRuntime<Slot>(size, aligned, [=] { return original(memory, size, alignment); });
}
template <typename Character, int Slot>
Character* __cdecl Duplicate(const Character* text) {
  size_t length = 0;
  while (text && text[length]) ++length;
  const size_t size = (length + 1) * sizeof(Character);
  Character* copy = static_cast<Character*>(TakenFromRuntime<Slot>(size, RuntimeOwnAlignment, [=] {
    return Original<Character*(__cdecl*)(const Character*), Slot>()(text);
  }));
  // A block the pool gave is the copy's to fill.
  if (copy && copy != text) {
    for (size_t i = 0; i <= length; ++i) copy[i] = text[i];
  }
  return copy;
}
template <int Slot>
void __cdecl Release(void* memory) {
  if (!ReleaseModuleBlock(memory, CALLER, nullptr, AllocatorOf<Slot>())) {
    Original<void(__cdecl*)(void*), Slot>()(memory);
  }
}
template <int Slot>
void __cdecl SizedRelease(void* memory, size_t size) {
  if (!ReleaseModuleBlock(memory, CALLER, nullptr, AllocatorOf<Slot>())) {
    Original<void(__cdecl*)(void*, size_t), Slot>()(memory, size);
  }
}

// A block of the module's is as large as it asked; any other is the runtime's to measure.
template <int Slot>
size_t __cdecl SizeOfBlock(void* memory) {
  size_t size = 0;
  if (IsModuleBlock(memory, &size)) return size;
  return Original<size_t(__cdecl*)(void*), Slot>()(memory);
}
template <int Slot>
size_t __cdecl SizeOfAlignedBlock(void* memory, size_t alignment, size_t offset) {
  size_t size = 0;
  if (IsModuleBlock(memory, &size)) return size;
  return Original<size_t(__cdecl*)(void*, size_t, size_t), Slot>()(memory, alignment, offset);
}

template <int Slot>
LPVOID WINAPI CountedHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
  void* given = Taken(
      size, RuntimeOwnAlignment,
      [=] { return Original<LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T), Slot>()(heap, flags, size); },
      ReleaseToHeap, heap);
  return flags & HEAP_ZERO_MEMORY ? Zeroed(given, size) : given;
}
template <int Slot>
LPVOID WINAPI CountedHeapReAlloc(HANDLE heap, DWORD flags, LPVOID memory, SIZE_T size) {
  auto original = Original<LPVOID(WINAPI*)(HANDLE, DWORD, LPVOID, SIZE_T), Slot>();
  if (memory && IsModuleBlock(memory)) {
    if (flags & HEAP_REALLOC_IN_PLACE_ONLY) return nullptr;  // a guarded block never grows
    return MoveModuleBlock(
        memory, size, CALLER,
        [=](size_t asked) {
          return Taken(
              asked, RuntimeOwnAlignment, [=] { return HeapAlloc(heap, flags, asked); },
              ReleaseToHeap, heap);
        },
        (flags & HEAP_ZERO_MEMORY) != 0);
  }
  return Taken(
      size, RuntimeOwnAlignment, [=] { return original(heap, flags, memory, size); }, ReleaseToHeap,
      heap);
}
template <int Slot>
BOOL WINAPI CountedHeapFree(HANDLE heap, DWORD flags, LPVOID memory) {
  if (ReleaseModuleBlock(memory, CALLER)) return TRUE;
  return Original<BOOL(WINAPI*)(HANDLE, DWORD, LPVOID), Slot>()(heap, flags, memory);
}
template <int Slot>
SIZE_T WINAPI SizeOfHeapBlock(HANDLE heap, DWORD flags, LPCVOID memory) {
  size_t size = 0;
  if (IsModuleBlock(memory, &size)) return size;
  return Original<SIZE_T(WINAPI*)(HANDLE, DWORD, LPCVOID), Slot>()(heap, flags, memory);
}
// Local and global memory may be a handle, not an address: followed, never placed in the pool.
template <int Slot>
HANDLE WINAPI CountedLocalAlloc(UINT flags, SIZE_T size) {
  CountAllocation();
  if (failing) return nullptr;
  HANDLE given = Original<HANDLE(WINAPI*)(UINT, SIZE_T), Slot>()(flags, size);
  constexpr bool local = (Slot - RuntimeSlots) % HeapFunctions == LocalAllocation;
  FollowBlock(given, size, local ? ReleaseLocal : ReleaseGlobal, nullptr);
  return given;
}
template <int Slot>
HANDLE WINAPI CountedLocalReAlloc(HANDLE memory, SIZE_T size, UINT flags) {
  CountAllocation();
  if (failing) return nullptr;
  HANDLE given = Original<HANDLE(WINAPI*)(HANDLE, SIZE_T, UINT), Slot>()(memory, size, flags);
  if (given) {
    constexpr bool local = (Slot - RuntimeSlots) % HeapFunctions == LocalReallocation;
    ForgetModuleBlock(memory);
    FollowBlock(given, size, local ? ReleaseLocal : ReleaseGlobal, nullptr);
  }
  return given;
}
template <int Slot>
HANDLE WINAPI CountedLocalFree(HANDLE memory) {
  if (ReleaseModuleBlock(memory, CALLER)) return nullptr;
  return Original<HANDLE(WINAPI*)(HANDLE), Slot>()(memory);
}

template <int Slot>
void* ReplacementFor() {
  if constexpr (Slot < RuntimeSlots) {
    constexpr int function = Slot % RuntimeFunctions;
    if constexpr (function == Malloc || function == OperatorNew || function == OperatorNewArray)
      return reinterpret_cast<void*>(&SizeAllocation<Slot>);
    if constexpr (function == Calloc) return reinterpret_cast<void*>(&CountedAllocation<Slot>);
    if constexpr (function == Realloc) return reinterpret_cast<void*>(&Reallocation<Slot>);
    if constexpr (function == Recalloc) return reinterpret_cast<void*>(&CountedReallocation<Slot>);
    if constexpr (function == AlignedMalloc)
      return reinterpret_cast<void*>(&AlignedAllocation<Slot>);
    if constexpr (function == AlignedRealloc)
      return reinterpret_cast<void*>(&AlignedReallocation<Slot>);
    if constexpr (function == Strdup) return reinterpret_cast<void*>(&Duplicate<char, Slot>);
    if constexpr (function == Wcsdup) return reinterpret_cast<void*>(&Duplicate<wchar_t, Slot>);
    if constexpr (function == OperatorDeleteSized)
      return reinterpret_cast<void*>(&SizedRelease<Slot>);
    if constexpr (function == BlockSize) return reinterpret_cast<void*>(&SizeOfBlock<Slot>);
    if constexpr (function == AlignedBlockSize)
      return reinterpret_cast<void*>(&SizeOfAlignedBlock<Slot>);
    return reinterpret_cast<void*>(&Release<Slot>);  // free, _aligned_free, delete, delete[]
  } else {
    constexpr int function = (Slot - RuntimeSlots) % HeapFunctions;
    if constexpr (function == HeapAllocation)
      return reinterpret_cast<void*>(&CountedHeapAlloc<Slot>);
    if constexpr (function == HeapReallocation)
      return reinterpret_cast<void*>(&CountedHeapReAlloc<Slot>);
    if constexpr (function == HeapRelease) return reinterpret_cast<void*>(&CountedHeapFree<Slot>);
    if constexpr (function == HeapBlockSize) return reinterpret_cast<void*>(&SizeOfHeapBlock<Slot>);
    if constexpr (function == LocalAllocation || function == GlobalAllocation)
      return reinterpret_cast<void*>(&CountedLocalAlloc<Slot>);
    if constexpr (function == LocalReallocation || function == GlobalReallocation)
      return reinterpret_cast<void*>(&CountedLocalReAlloc<Slot>);
    return reinterpret_cast<void*>(&CountedLocalFree<Slot>);
  }
}

// The modules whose imports are patched, for the life of the process: a block taken before a
// patch is undone could not be told when it is freed.
PatchedModules patchedModules;

void Patch(void* module, int slot, void* replacement) {
  const bool runtime = slot < RuntimeSlots;
  const char* library = runtime ? Runtimes[slot / RuntimeFunctions]
                                : HeapLibraries[(slot - RuntimeSlots) / HeapFunctions];
  const char* function = runtime ? RuntimeFunctionNames[slot % RuntimeFunctions]
                                 : HeapFunctionNames[(slot - RuntimeSlots) / HeapFunctions]
                                                    [(slot - RuntimeSlots) % HeapFunctions];
  if (!function[0]) return;
  if (void* original = RedirectImport(module, library, function, replacement)) {
    originals[slot] = original;
  }
}

template <int Slot>
void PatchFrom(void* module) {
  if constexpr (Slot < SlotCount) {
    Patch(module, Slot, ReplacementFor<Slot>());
    PatchFrom<Slot + 1>(module);
  }
}

void PatchImports(void* module) {
  if (!patchedModules.Add(module)) return;
  PatchFrom<0>(module);
  FindRuntimeFrees();
}

// What the loader tells of a module it has mapped and bound, before its static constructors and
// DllMain run (the loaded notification's data, as ntdll.dll gives it).
struct LoadedModule {
  ULONG flags;
  const UNICODE_STRING* fullName;
  const UNICODE_STRING* baseName;
  void* base;
  ULONG size;
};
typedef void(CALLBACK* LoadNotification)(ULONG reason, const LoadedModule* loaded, void* context);
typedef LONG(NTAPI* RegisterLoadNotification)(ULONG flags, LoadNotification notification,
                                              void* context, void** cookie);
const ULONG ModuleLoaded = 1;

WCHAR Lower(WCHAR c) {
  return c >= 'A' && c <= 'Z' ? static_cast<WCHAR>(c - 'A' + 'a') : c;
}

// Whether `path` lies in the system's folder, whose libraries are the host's, not the module's.
bool SystemLibrary(const UNICODE_STRING& path) {
  WCHAR system[MAX_PATH];
  const UINT length = GetWindowsDirectoryW(system, MAX_PATH);
  if (!length || length >= MAX_PATH || path.Length / sizeof(wchar_t) < length) return false;
  for (UINT i = 0; i < length; ++i) {
    if (Lower(path.Buffer[i]) != Lower(system[i])) return false;
  }
  return true;
}

// Every library loaded once the heap is guarded, but the system's, is the module's or one it
// brought: patched before its own code runs, so that the blocks its static constructors and
// DllMain take are guarded too.
void CALLBACK PatchAtLoad(ULONG reason, const LoadedModule* loaded, void*) {
  if (reason == ModuleLoaded && loaded && loaded->fullName && !SystemLibrary(*loaded->fullName)) {
    PatchImports(loaded->base);
  }
}

}  // namespace

void StartModuleHeap() {
  StartGuardedHeap(true);
  static void* cookie;
  if (cookie) return;
  const auto registerNotification =
      reinterpret_cast<RegisterLoadNotification>(reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleA("ntdll.dll"), "LdrRegisterDllNotification")));
  // Without it, the module's imports are patched once it has loaded (GuardLoadedModule).
  if (registerNotification) registerNotification(0, PatchAtLoad, nullptr, &cookie);
}

void GuardLoadedModule(const ChannelModule& module) {
  PatchImports(module.handle);
}

void* NewModuleBlock(size_t size) {
  // The module's runtime may end its delete in free or in msvcrt.dll's operator.
  return Taken(
      size, RuntimeOwnAlignment, [=] { return malloc(size); }, ReleaseThrough,
      reinterpret_cast<void*>(&free), Allocator::Any);
}

ModuleHeap::ModuleHeap(const ChannelModule& module, Behaviour behaviour)
    : allocationsBefore(ModuleAllocations()), freesBefore(ModuleFrees()) {
  PatchImports(module.handle);
  failing = behaviour == Failing;
}

ModuleHeap::~ModuleHeap() {
  failing = false;
}

bool ModuleHeap::CanFail() {
  return true;
}
