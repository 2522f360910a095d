// POSIX: where an address of code lies, as " (module.so+0x1139)", and the module's caller.
#include <dlfcn.h>
#include <execinfo.h>
#include <stdint.h>
#include <string.h>

#include "channel-host/harness/module_file/code_place.h"
#include "veltrane/base/format_text.h"

void DescribeCodePlace(const void* address, char* room, size_t size) {
  room[0] = '\0';
  Dl_info found;
  if (!address || !dladdr(address, &found) || !found.dli_fname || !found.dli_fname[0]) return;
  const char* slash = strrchr(found.dli_fname, '/');
  FormatText(room, size, " (%s+0x%lx)", slash ? slash + 1 : found.dli_fname,
             static_cast<unsigned long>(static_cast<const char*>(address) -
                                        static_cast<const char*>(found.dli_fbase)));
}

namespace {

bool RuntimeOrProgram(const char* file, const char* program) {
  static const char* const runtimes[] = {"/libc.so",  "/libstdc++.so", "/libgcc_s.so",
                                         "/ld-linux", "/libc++.so",    "/libc++abi.so"};
  if (!file || !file[0] || (program && strcmp(file, program) == 0)) return true;
  for (const char* runtime : runtimes) {
    if (strstr(file, runtime)) return true;
  }
  return false;
}

}  // namespace

const void* ModuleCaller(const void*) {
  void* frames[32];
  const int count = backtrace(frames, 32);
  Dl_info own;
  const char* program =
      dladdr(reinterpret_cast<void*>(&ModuleCaller), &own) ? own.dli_fname : nullptr;
  for (int i = 0; i < count; ++i) {
    Dl_info found;
    if (dladdr(frames[i], &found) && !RuntimeOrProgram(found.dli_fname, program)) return frames[i];
  }
  return nullptr;
}

const void* ModuleCodeAtFault(const void* instruction, const void*) {
  // From the signal handler the walk passes its frame, the C library's return from it and the
  // faulting function before it reaches the module.
  const void* caller = ModuleCaller(nullptr);
  return caller ? caller : instruction;
}
