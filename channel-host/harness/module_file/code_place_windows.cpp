// Windows: where an address of code lies, as " (module.dll+0x1139)", and the module's caller.
#include <string.h>
#include <windows.h>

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

// The module's own imports are what the heap watch patches: their caller is the module.
const void* ModuleCaller(const void* caller) {
  return caller;
}
