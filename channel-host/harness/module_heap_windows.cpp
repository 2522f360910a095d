/*
 * Counts a module's heap use by putting wrappers in place of the heap functions it imports; a
 * wrapper counts the call, records or drops the block, and forwards to the function it replaced.
 * Each pair of library and function has a slot number, and templates make one wrapper per slot,
 * since a wrapper gets no context argument and must know its own original at compile time. The
 * constructor resets the counts and patches slot by slot; the destructor deletes the patches. All
 * state is file-level, so ModuleHeap objects must not overlap.
 */
#include <windows.h>

#include "heap_blocks.h"
#include "import_patch.h"
#include "module_heap.h"

namespace {

// The C runtimes a module may take its heap from, and the heap functions of each.
const char* const Runtimes[] = {
    "msvcrt.dll",
    "ucrtbase.dll",
    "api-ms-win-crt-heap-l1-1-0.dll",
    "api-ms-win-crt-string-l1-1-0.dll",
    "msvcr70.dll",
    "msvcr71.dll",
    "msvcr80.dll",
    "msvcr90.dll",
    "msvcr100.dll",
    "msvcr110.dll",
    "msvcr120.dll",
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
  RuntimeFunctions
};
// In the order of RuntimeFunction, which indexes it. The decorated names are the Microsoft ones
// for operator new and delete in 32-bit code, where size_t is unsigned int.
const char* const RuntimeFunctionNames[RuntimeFunctions] = {
    "malloc",          "calloc",           "realloc",      "_recalloc",
    "_aligned_malloc", "_aligned_realloc", "_strdup",      "_wcsdup",
    "??2@YAPAXI@Z",    "??_U@YAPAXI@Z",    "free",         "_aligned_free",
    "??3@YAXPAX@Z",    "??_V@YAXPAX@Z",    "??3@YAXPAXI@Z"};

// The process heap as the system's libraries offer it.
const char* const HeapLibraries[] = {"kernel32.dll", "kernelbase.dll",
                                     "api-ms-win-core-heap-l1-1-0.dll", "ntdll.dll"};
const int HeapLibraryCount = sizeof HeapLibraries / sizeof HeapLibraries[0];
enum HeapFunction {
  HeapAllocation,
  HeapReallocation,
  HeapRelease,
  LocalAllocation,
  LocalReallocation,
  LocalRelease,
  GlobalAllocation,
  GlobalReallocation,
  GlobalRelease,
  HeapFunctions
};
// One row for each entry of HeapLibraries, in the order of HeapFunction. The Rtl functions take
// the same arguments as the HeapAlloc family, so the same wrappers serve both.
const char* const HeapFunctionNames[HeapLibraryCount][HeapFunctions] = {
    {"HeapAlloc", "HeapReAlloc", "HeapFree", "LocalAlloc", "LocalReAlloc", "LocalFree",
     "GlobalAlloc", "GlobalReAlloc", "GlobalFree"},
    {"HeapAlloc", "HeapReAlloc", "HeapFree", "LocalAlloc", "LocalReAlloc", "LocalFree",
     "GlobalAlloc", "GlobalReAlloc", "GlobalFree"},
    {"HeapAlloc", "HeapReAlloc", "HeapFree", "", "", "", "", "", ""},
    {"RtlAllocateHeap", "RtlReAllocateHeap", "RtlFreeHeap", "", "", "", "", "", ""},
};

// Slots run through the runtimes first, library by library, then the process heap's libraries.
// With 15 functions for each of 11 runtimes, free in ucrtbase.dll is 1 * 15 + 10 = 25, HeapAlloc
// in kernel32.dll is 165, and SlotCount is 165 + 4 * 9 = 201.
const int RuntimeSlots = RuntimeCount * RuntimeFunctions;
const int SlotCount = RuntimeSlots + HeapLibraryCount * HeapFunctions;

bool failing;
size_t allocations;
size_t frees;
HeapBlocks blocks;
// By slot, and set just where a patch applied; the wrapper of a slot reads its own entry and no
// other.
void* originals[SlotCount];

template <typename Function, int Slot>
Function Original() {
  return reinterpret_cast<Function>(originals[Slot]);
}

// Takes the result of every allocating wrapper, null included, so a refused request still adds to
// the count.
void* Given(void* given, size_t size) {
  ++allocations;
  blocks.Add(given, size);
  return given;
}
// Freeing null is legal and gives nothing back, so it is not counted.
void Released(void* memory) {
  if (!memory) return;
  ++frees;
  blocks.Remove(memory);
}
// A block that moved, or was given back by a reallocation to no size.
void* Moved(void* memory, void* given, size_t size) {
  // Null for a size above 0 means the reallocation failed and the old block is still the module's,
  // so its record stays. A block grown from 10 to 20 bytes counts as one free and one allocation,
  // even at the same address; the removal comes first, as afterwards it could take the new record.
  if (given || size == 0) Released(memory);
  return Given(given, size);
}

// Each library's functions forward to that library's own, so memory goes back to its heap.
template <int Slot>
void* __cdecl SizeAllocation(size_t size) {
  return Given(failing ? nullptr : Original<void*(__cdecl*)(size_t), Slot>()(size), size);
}
template <int Slot>
void* __cdecl CountAllocation(size_t count, size_t size) {
  return Given(failing ? nullptr : Original<void*(__cdecl*)(size_t, size_t), Slot>()(count, size),
               count * size);
}
template <int Slot>
void* __cdecl Reallocation(void* memory, size_t size) {
  // Refused before the original is called, so the old block stays valid and recorded, as after a
  // real failure.
  if (failing) return Given(nullptr, size);
  return Moved(memory, Original<void*(__cdecl*)(void*, size_t), Slot>()(memory, size), size);
}
template <int Slot>
void* __cdecl CountReallocation(void* memory, size_t count, size_t size) {
  if (failing) return Given(nullptr, count * size);
  return Moved(memory,
               Original<void*(__cdecl*)(void*, size_t, size_t), Slot>()(memory, count, size),
               count * size);
}
template <int Slot>
void* __cdecl AlignedAllocation(size_t size, size_t alignment) {
  return Given(
      failing ? nullptr : Original<void*(__cdecl*)(size_t, size_t), Slot>()(size, alignment), size);
}
template <int Slot>
void* __cdecl AlignedReallocation(void* memory, size_t size, size_t alignment) {
  if (failing) return Given(nullptr, size);
  return Moved(memory,
               Original<void*(__cdecl*)(void*, size_t, size_t), Slot>()(memory, size, alignment),
               size);
}
template <typename Character, int Slot>
Character* __cdecl Duplicate(const Character* text) {
  // The length is measured here because the original does not report it. With its terminator "abc"
  // is recorded as 4 bytes of char or 8 of wchar_t, and a null text is not read.
  size_t length = 0;
  while (text && text[length]) ++length;
  return static_cast<Character*>(
      Given(failing ? nullptr : Original<Character*(__cdecl*)(const Character*), Slot>()(text),
            (length + 1) * sizeof(Character)));
}
template <int Slot>
void __cdecl Release(void* memory) {
  // The record goes before the memory does: once freed, the address may be given out again, and a
  // late removal would take the new block's record. Releases are forwarded whether or not
  // allocations are failing.
  Released(memory);
  Original<void(__cdecl*)(void*), Slot>()(memory);
}
template <int Slot>
void __cdecl SizedRelease(void* memory, size_t size) {
  Released(memory);
  Original<void(__cdecl*)(void*, size_t), Slot>()(memory, size);
}

template <int Slot>
LPVOID WINAPI CountedHeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
  return Given(failing
                   ? nullptr
                   : Original<LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T), Slot>()(heap, flags, size),
               size);
}
template <int Slot>
LPVOID WINAPI CountedHeapReAlloc(HANDLE heap, DWORD flags, LPVOID memory, SIZE_T size) {
  if (failing) return Given(nullptr, size);
  return Moved(
      memory,
      Original<LPVOID(WINAPI*)(HANDLE, DWORD, LPVOID, SIZE_T), Slot>()(heap, flags, memory, size),
      size);
}
template <int Slot>
BOOL WINAPI CountedHeapFree(HANDLE heap, DWORD flags, LPVOID memory) {
  Released(memory);
  return Original<BOOL(WINAPI*)(HANDLE, DWORD, LPVOID), Slot>()(heap, flags, memory);
}
// Serves GlobalAlloc too, whose signature is the same. The value recorded is the handle returned,
// which for movable memory is not the address of the bytes.
template <int Slot>
HANDLE WINAPI CountedLocalAlloc(UINT flags, SIZE_T size) {
  return Given(failing ? nullptr : Original<HANDLE(WINAPI*)(UINT, SIZE_T), Slot>()(flags, size),
               size);
}
template <int Slot>
HANDLE WINAPI CountedLocalReAlloc(HANDLE memory, SIZE_T size, UINT flags) {
  if (failing) return Given(nullptr, size);
  return Moved(memory, Original<HANDLE(WINAPI*)(HANDLE, SIZE_T, UINT), Slot>()(memory, size, flags),
               size);
}
template <int Slot>
HANDLE WINAPI CountedLocalFree(HANDLE memory) {
  Released(memory);
  return Original<HANDLE(WINAPI*)(HANDLE), Slot>()(memory);
}

// Chooses the wrapper by the function's signature alone; the library decides only which original
// the slot holds. Slot 25 gives 25 % 15 = 10, which is Free, and so Release<25>. A function added
// to either enum needs its branch here, or it falls to the plain release at the end of its half.
template <int Slot>
void* ReplacementFor() {
  if constexpr (Slot < RuntimeSlots) {
    constexpr int function = Slot % RuntimeFunctions;
    if constexpr (function == Malloc || function == OperatorNew || function == OperatorNewArray)
      return reinterpret_cast<void*>(&SizeAllocation<Slot>);
    if constexpr (function == Calloc) return reinterpret_cast<void*>(&CountAllocation<Slot>);
    if constexpr (function == Realloc) return reinterpret_cast<void*>(&Reallocation<Slot>);
    if constexpr (function == Recalloc) return reinterpret_cast<void*>(&CountReallocation<Slot>);
    if constexpr (function == AlignedMalloc)
      return reinterpret_cast<void*>(&AlignedAllocation<Slot>);
    if constexpr (function == AlignedRealloc)
      return reinterpret_cast<void*>(&AlignedReallocation<Slot>);
    if constexpr (function == Strdup) return reinterpret_cast<void*>(&Duplicate<char, Slot>);
    if constexpr (function == Wcsdup) return reinterpret_cast<void*>(&Duplicate<wchar_t, Slot>);
    if constexpr (function == OperatorDeleteSized)
      return reinterpret_cast<void*>(&SizedRelease<Slot>);
    return reinterpret_cast<void*>(&Release<Slot>);  // free, _aligned_free, delete, delete[]
  } else {
    constexpr int function = (Slot - RuntimeSlots) % HeapFunctions;
    if constexpr (function == HeapAllocation)
      return reinterpret_cast<void*>(&CountedHeapAlloc<Slot>);
    if constexpr (function == HeapReallocation)
      return reinterpret_cast<void*>(&CountedHeapReAlloc<Slot>);
    if constexpr (function == HeapRelease) return reinterpret_cast<void*>(&CountedHeapFree<Slot>);
    if constexpr (function == LocalAllocation || function == GlobalAllocation)
      return reinterpret_cast<void*>(&CountedLocalAlloc<Slot>);
    if constexpr (function == LocalReallocation || function == GlobalReallocation)
      return reinterpret_cast<void*>(&CountedLocalReAlloc<Slot>);
    return reinterpret_cast<void*>(&CountedLocalFree<Slot>);
  }
}

ImportPatch* patches[SlotCount];
int patchCount;

// Undoes the slot arithmetic to find the names: slot 166 is 166 - 165 = 1 in the second half, so
// library 0 and function 1, HeapReAlloc of kernel32.dll.
void Patch(void* module, int slot, void* replacement) {
  const bool runtime = slot < RuntimeSlots;
  const char* library = runtime ? Runtimes[slot / RuntimeFunctions]
                                : HeapLibraries[(slot - RuntimeSlots) / HeapFunctions];
  const char* function = runtime ? RuntimeFunctionNames[slot % RuntimeFunctions]
                                 : HeapFunctionNames[(slot - RuntimeSlots) / HeapFunctions]
                                                    [(slot - RuntimeSlots) % HeapFunctions];
  if (!function[0]) return;
  ImportPatch* patch = new ImportPatch(module, library, function, replacement);
  // A patch that did not apply is dropped at once, so the first patchCount entries of the array
  // are exactly the ones the destructor has to delete.
  if (!patch->Applied()) {
    delete patch;
    return;
  }
  originals[slot] = patch->Original();
  patches[patchCount++] = patch;
}

template <int Slot>
void PatchFrom(void* module) {
  // Recursion rather than a loop, because ReplacementFor needs the slot as a template argument; it
  // ends at SlotCount.
  if constexpr (Slot < SlotCount) {
    Patch(module, Slot, ReplacementFor<Slot>());
    PatchFrom<Slot + 1>(module);
  }
}

}  // namespace

ModuleHeap::ModuleHeap(const ChannelModule& module, Behaviour behaviour) {
  // Counts, records and mode are set before the first patch, since a wrapper can be called as soon
  // as it is in place.
  allocations = 0;
  frees = 0;
  blocks.Clear();
  failing = behaviour == Failing;
  patchCount = 0;
  PatchFrom<0>(module.handle);
}

// Deletes the patches newest first and leaves patchCount at 0. The counts and block records stay
// as they are until the next ModuleHeap resets them.
ModuleHeap::~ModuleHeap() {
  while (patchCount > 0) delete patches[--patchCount];
  failing = false;
}

size_t ModuleHeap::Allocations() const {
  return allocations;
}
size_t ModuleHeap::Frees() const {
  return frees;
}
int ModuleHeap::Outstanding() const {
  return blocks.Count();
}
size_t ModuleHeap::BlockSize(const void* address) const {
  return blocks.SizeOf(address);
}

bool ModuleHeap::CanFail() {
  return true;
}
