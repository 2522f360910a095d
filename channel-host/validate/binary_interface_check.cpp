// The module's binary interface, read from its file, so that it is checked even when the loader
// refuses the module: the entry points exported under their plain names, and every name it
// takes from the host library exported by the host library in use.
#include <string.h>

#include "../../veltrane/format_text.h"
#include "../../veltrane/shown_text.h"
#include "../harness/module_symbols.h"
#include "check_functions.h"

#if defined(_WIN32)
#include <windows.h>

#include "../../veltrane/utf8_windows.h"
#else
#include <dlfcn.h>
#endif

namespace {

const char* const EntryPoints[] = {"GetType", "InitDLL"};

// Appends `name` to the list of names the host lacks, as far as the room goes; the reader gives
// each name once.
void AddMissing(char* missing, size_t room, int* count, const char* name) {
  const size_t used = strlen(missing);
  FormatText(missing + used, room - used, "%s%s", *count ? ", " : "", ShownText(name).text);
  ++*count;
}

#if defined(_WIN32)
const char HostLibrary[] = "Veltrane.dll";

// The names the module imports from the host library that the host library in use lacks.
bool FindMissingHostNames(const ModuleSymbols& module, ValidationTarget&, char* missing,
                          size_t room, int* count, char* error, size_t errorSize) {
  char hostPath[4 * MAX_PATH];
  if (!ModulePathUtf8(GetModuleHandleA(HostLibrary), hostPath, sizeof hostPath)) {
    FormatText(error, errorSize, "the host library %s is not loaded", HostLibrary);
    return false;
  }
  ModuleSymbols host;
  if (!host.Read(hostPath, error, errorSize)) return false;
  for (int i = 0; i < module.ImportCount(); ++i) {
    if (_stricmp(module.ImportLibrary(i), HostLibrary) != 0) continue;
    if (!host.Exports(module.ImportName(i))) AddMissing(missing, room, count, module.ImportName(i));
  }
  return true;
}
#else
// The names the module takes from elsewhere that neither the host program with its libraries nor
// the module's own libraries define. Loading it lazily resolves no function, so a missing one
// does not stop it.
bool FindMissingHostNames(const ModuleSymbols& module, ValidationTarget& target, char* missing,
                          size_t room, int* count, char* error, size_t errorSize) {
  void* handle = dlopen(target.path, RTLD_LAZY | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    FormatText(error, errorSize, "%s", reason ? reason : "the module does not load");
    return false;
  }
  for (int i = 0; i < module.ImportCount(); ++i) {
    // As the loader binds them: the program and what it loaded first, then the module's own.
    if (!dlsym(RTLD_DEFAULT, module.ImportName(i)) && !dlsym(handle, module.ImportName(i))) {
      AddMissing(missing, room, count, module.ImportName(i));
    }
  }
  dlclose(handle);
  return true;
}
#endif

}  // namespace

void CheckBinaryInterface(ValidationTarget& target, CheckResult& result) {
  ModuleSymbols module;
  char error[200];
  if (!module.Read(target.path, error, sizeof error)) {
    Fail(result, error, "a channel module of this platform");
    return;
  }
  char observed[sizeof result.observed];
  for (const char* entry : EntryPoints) {
    if (module.Exports(entry)) continue;
    const char* decorated = module.DecoratedExport(entry);
    if (decorated) {
      FormatText(observed, sizeof observed, "%s is exported only as \"%s\"", entry,
                 ShownText(decorated).text);
    } else {
      FormatText(observed, sizeof observed, "%s is not exported", entry);
    }
    Fail(result, observed, "GetType and InitDLL exported under their plain names");
    return;
  }
  char missing[200] = "";
  int missingCount = 0;
  if (!FindMissingHostNames(module, target, missing, sizeof missing, &missingCount, error,
                            sizeof error)) {
    Fail(result, error, "every name it imports defined by the host");
  } else if (missingCount > 0) {
    FormatText(observed, sizeof observed, "%d imported name%s the host does not export: %s",
               missingCount, missingCount == 1 ? "" : "s", missing);
    Fail(result, observed, "every name it imports defined by the host");
  }
}
