// Windows: where an address of code lies, as " (module.dll+0x1139)", and the module's caller.
#include <string.h>
#include <windows.h>

#include "channel-host/harness/module_file/c_runtimes_windows.h"
#include "channel-host/harness/module_file/code_place.h"
#include "veltrane/base/format_text.h"

namespace {

// The longest file name a system allows, in characters (in UTF-8 up to three bytes each).
const size_t MaxNameLength = 255;

// " (name+0x1139)" in `room` for the module's file name, whole, or words saying why it is not
// there. Its path is asked for in memory of its own, grown until the answer fits, as a path may
// be of any length; the stack is left alone: a fault is described from here while the heap or
// the stack may be what failed.
void NameModulePlace(HMODULE module, unsigned long offset, char* room, size_t size) {
  const char* missing = "a module whose file name cannot be read";
  for (DWORD wideRoom = 1024; wideRoom <= 65536; wideRoom *= 2) {
    // The path, then room for its last part as UTF-8.
    const size_t bytes = sizeof(WCHAR) * wideRoom + 3 * MaxNameLength + 1;
    WCHAR* path =
        static_cast<WCHAR*>(VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!path) break;
    char* name = reinterpret_cast<char*>(path + wideRoom);
    const DWORD length = GetModuleFileNameW(module, path, wideRoom);
    bool named = false;
    if (length > 0 && length < wideRoom) {
      const WCHAR* last = path;
      for (const WCHAR* c = path; *c; ++c) {
        if (*c == u'\\' || *c == u'/') last = c + 1;
      }
      named = WideCharToMultiByte(CP_UTF8, 0, last, -1, name, 3 * MaxNameLength + 1, nullptr,
                                  nullptr) > 0;
    }
    // " (", the name, "+0x", eight digits, ")" and the end.
    const bool shown = named && strlen(name) + 15 <= size;
    if (shown) FormatText(room, size, " (%s+0x%lx)", name, offset);
    if (named && !shown) missing = "a module whose file name is too long to show here";
    VirtualFree(path, 0, MEM_RELEASE);
    if (shown) return;
    if (length < wideRoom) break;
  }
  FormatText(room, size, " (%s, at 0x%lx in it)", missing, offset);
}

}  // namespace

void DescribeCodePlace(const void* address, char* room, size_t size) {
  room[0] = '\0';
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<const WCHAR*>(address), &module)) {
    return;
  }
  NameModulePlace(module,
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(address) -
                                             reinterpret_cast<uintptr_t>(module)),
                  room, size);
}

namespace {

// The system's images a module's call may fault in for it: the C runtimes and the libraries
// under them.
const char* const SystemImages[] = {C_RUNTIME_LIBRARIES, "kernelbase.dll", "kernel32.dll",
                                    "ntdll.dll"};

// Whether `address` lies in the code of an image that is neither the program nor one of the
// system's.
bool InModuleCode(const void* address) {
  HMODULE image = nullptr;
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<const char*>(address), &image) ||
      image == GetModuleHandleA(nullptr)) {
    return false;
  }
  for (const char* system : SystemImages) {
    if (image == GetModuleHandleA(system)) return false;
  }
  return true;
}

// Whether the code before `address` ends in a call, as a return address's does: a direct call,
// or an indirect one through a register or memory.
bool FollowsCall(const unsigned char* address) {
  if (!InModuleCode(address - 6)) return false;
  if (address[-5] == 0xE8) return true;
  const unsigned char register2 = address[-1], memory8 = address[-2], memory32 = address[-5];
  return (address[-2] == 0xFF && (register2 & 0xF8) == 0xD0) ||
         (address[-3] == 0xFF && (memory8 & 0xF8) == 0x50) ||
         (address[-6] == 0xFF && ((memory32 & 0xF8) == 0x90 || memory32 == 0x15)) ||
         (address[-2] == 0xFF && (register2 & 0xF8) == 0x10 && register2 != 0x14 &&
          register2 != 0x15);
}

}  // namespace

const void* ModuleCodeAtFault(const void* instruction, const void* stack) {
  if (InModuleCode(instruction)) return instruction;
  // A runtime's function the module called faulted: the first return address on the stack into
  // the module's code is where it was called from.
  const NT_TIB* thread = reinterpret_cast<const NT_TIB*>(NtCurrentTeb());
  const uintptr_t* at = static_cast<const uintptr_t*>(stack);
  const uintptr_t* end = static_cast<const uintptr_t*>(thread->StackBase);
  for (int i = 0; i < 4096 && at && at < end; ++i, ++at) {
    const unsigned char* candidate = reinterpret_cast<const unsigned char*>(*at);
    if (InModuleCode(candidate) && FollowsCall(candidate)) return candidate;
  }
  return instruction;
}

// The module's own imports are what the heap watch patches: their caller is the module.
const void* ModuleCaller(const void* caller) {
  return caller;
}
