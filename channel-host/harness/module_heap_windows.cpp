#include <windows.h>

#include "import_patch.h"
#include "module_heap.h"

namespace {

// The C runtimes a module may take its heap from, and the heap functions of each.
const char* const Runtimes[] = {
    "msvcrt.dll",   "ucrtbase.dll", "api-ms-win-crt-heap-l1-1-0.dll",
    "msvcr70.dll",  "msvcr71.dll",  "msvcr80.dll",
    "msvcr90.dll",  "msvcr100.dll", "msvcr110.dll",
    "msvcr120.dll",
};
const int RuntimeCount = sizeof Runtimes / sizeof Runtimes[0];
enum RuntimeFunction { Malloc, Calloc, Realloc, OperatorNew, OperatorNewArray, RuntimeFunctions };
const char* const RuntimeFunctionNames[RuntimeFunctions] = {"malloc", "calloc", "realloc",
                                                            "??2@YAPAXI@Z", "??_U@YAPAXI@Z"};

typedef void*(__cdecl* SizeAllocation)(size_t);
typedef void*(__cdecl* CountAllocation)(size_t, size_t);
typedef void*(__cdecl* Reallocation)(void*, size_t);
typedef LPVOID(WINAPI* HeapAllocation)(HANDLE, DWORD, SIZE_T);
typedef LPVOID(WINAPI* HeapReallocation)(HANDLE, DWORD, LPVOID, SIZE_T);

bool failing;
size_t allocations;
void* runtimeOriginals[RuntimeCount][RuntimeFunctions];
void* heapAllocOriginal;
void* heapReAllocOriginal;

// Each runtime's functions forward to that runtime's own, so memory goes back to its heap.
template <int Runtime, int Function>
void* __cdecl SizeAllocationOf(size_t size) {
  ++allocations;
  return failing ? nullptr
                 : reinterpret_cast<SizeAllocation>(runtimeOriginals[Runtime][Function])(size);
}
template <int Runtime>
void* __cdecl CallocOf(size_t count, size_t size) {
  ++allocations;
  return failing
             ? nullptr
             : reinterpret_cast<CountAllocation>(runtimeOriginals[Runtime][Calloc])(count, size);
}
template <int Runtime>
void* __cdecl ReallocOf(void* memory, size_t size) {
  ++allocations;
  return failing ? nullptr
                 : reinterpret_cast<Reallocation>(runtimeOriginals[Runtime][Realloc])(memory, size);
}
LPVOID WINAPI CountedHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
  ++allocations;
  return failing ? nullptr : reinterpret_cast<HeapAllocation>(heapAllocOriginal)(heap, flags, size);
}
LPVOID WINAPI CountedHeapReAlloc(HANDLE heap, DWORD flags, LPVOID memory, SIZE_T size) {
  ++allocations;
  return failing
             ? nullptr
             : reinterpret_cast<HeapReallocation>(heapReAllocOriginal)(heap, flags, memory, size);
}

const int MaxPatches = RuntimeCount * RuntimeFunctions + 2;
ImportPatch* patches[MaxPatches];
int patchCount;

void Patch(void* module, const char* library, const char* function, void* replacement,
           void** original) {
  ImportPatch* patch = new ImportPatch(module, library, function, replacement);
  if (!patch->Applied()) {
    delete patch;
    return;
  }
  *original = patch->Original();
  patches[patchCount++] = patch;
}

template <int Runtime>
void PatchRuntime(void* module) {
  if constexpr (Runtime < RuntimeCount) {
    void* const replacements[RuntimeFunctions] = {
        reinterpret_cast<void*>(&SizeAllocationOf<Runtime, Malloc>),
        reinterpret_cast<void*>(&CallocOf<Runtime>), reinterpret_cast<void*>(&ReallocOf<Runtime>),
        reinterpret_cast<void*>(&SizeAllocationOf<Runtime, OperatorNew>),
        reinterpret_cast<void*>(&SizeAllocationOf<Runtime, OperatorNewArray>)};
    for (int function = 0; function < RuntimeFunctions; ++function) {
      Patch(module, Runtimes[Runtime], RuntimeFunctionNames[function], replacements[function],
            &runtimeOriginals[Runtime][function]);
    }
    PatchRuntime<Runtime + 1>(module);
  }
}

}  // namespace

ModuleHeap::ModuleHeap(const ChannelModule& module, Behaviour behaviour) {
  allocations = 0;
  failing = behaviour == Failing;
  patchCount = 0;
  PatchRuntime<0>(module.handle);
  Patch(module.handle, "kernel32.dll", "HeapAlloc", reinterpret_cast<void*>(&CountedHeapAlloc),
        &heapAllocOriginal);
  Patch(module.handle, "kernel32.dll", "HeapReAlloc", reinterpret_cast<void*>(&CountedHeapReAlloc),
        &heapReAllocOriginal);
}

ModuleHeap::~ModuleHeap() {
  while (patchCount > 0) delete patches[--patchCount];
  failing = false;
}

size_t ModuleHeap::Allocations() const {
  return allocations;
}

bool ModuleHeap::CanFail() {
  return true;
}
