// Windows: where an address of code lies, as " (module.dll+0x1139)", and the module's caller.
#include <windows.h>

#include "channel-host/harness/module_file/code_place.h"
#include "veltrane/base/format_text.h"

void DescribeCodePlace(const void* address, char* room, size_t size) {
  room[0] = '\0';
  HMODULE module = nullptr;
  char path[MAX_PATH];
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<const char*>(address), &module) ||
      !GetModuleFileNameA(module, path, sizeof path)) {
    return;
  }
  const char* name = path;
  for (const char* c = path; *c; ++c) {
    if (*c == '\\' || *c == '/') name = c + 1;
  }
  FormatText(room, size, " (%s+0x%lx)", name,
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(address) -
                                        reinterpret_cast<uintptr_t>(module)));
}

// The module's own imports are what the heap watch patches: their caller is the module.
const void* ModuleCaller(const void* caller) {
  return caller;
}
