// The module's binary interface, read from its file, so that it is checked even when the loader
// refuses the module: the entry points exported under their plain names, and every name it
// takes from the host library exported by the host library in use and part of the host's
// interface (the stand-in library exports names of its own, which the host lacks).
#include <string.h>

#include "channel-host/harness/module_file/module_symbols.h"
#include "channel-host/validate/check_functions.h"
#include "channel-host/validate/host_interface_names.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/shown_text.h"
#include "veltrane/engine/guids.h"

#if defined(_WIN32)
#include <windows.h>

#include "veltrane/base/utf8_windows.h"
#else
#include <dlfcn.h>
#endif

namespace {

const char* const EntryPoints[] = {"GetType", "InitDLL"};

// Names of one kind, listed as far as the room goes and counted in full.
struct NameList {
  char text[200] = "";
  int count = 0;

  void Add(const char* name) {
    const size_t used = strlen(text);
    FormatText(text + used, sizeof text - used, "%s%s", count ? ", " : "", ShownText(name).text);
    ++count;
  }
};

// What the module takes from the host library that the host would not give it.
struct HostImports {
  NameList missing;  // the host library in use lacks them
  NameList standIn;  // the stand-in library's own, not the host's interface

  void Sort(const char* name, bool inHostLibrary) {
    if (!inHostLibrary) {
      missing.Add(name);
    } else if (!IsHostInterfaceName(name)) {
      standIn.Add(name);
    }
  }
};

#if defined(_WIN32)
const char HostLibrary[] = "Veltrane.dll";

// The names the module imports from the host library, sorted.
bool SortHostImports(const ModuleSymbols& module, ValidationTarget&, HostImports* imports,
                     char* error, size_t errorSize) {
  const HMODULE loaded = GetModuleHandleA(HostLibrary);
  if (!loaded) {
    FormatText(error, errorSize, "the host library %s is not loaded", HostLibrary);
    return false;
  }
  const ModulePath hostPath(loaded);
  if (!hostPath.Text()) {
    FormatText(error, errorSize, "the file of the host library %s cannot be found", HostLibrary);
    return false;
  }
  ModuleSymbols host;
  if (!host.Read(hostPath.Text(), error, errorSize)) return false;
  for (int i = 0; i < module.ImportCount(); ++i) {
    if (_stricmp(module.ImportLibrary(i), HostLibrary) != 0) continue;
    imports->Sort(module.ImportName(i), host.Exports(module.ImportName(i)));
  }
  return true;
}
#else
// The names the module takes from elsewhere: missing when neither the host program with its
// libraries nor the module's own libraries define them, and sorted when the host library does.
// Loading it lazily resolves no function, so a missing one does not stop it. It stays loaded: the
// check's process ends without unloading it, and what the unload runs is the unload check's.
bool SortHostImports(const ModuleSymbols& module, ValidationTarget& target, HostImports* imports,
                     char* error, size_t errorSize) {
  void* handle = dlopen(target.path, RTLD_LAZY | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    FormatText(error, errorSize, "%s", reason ? reason : "the module does not load");
    return false;
  }
  Dl_info hostLibrary;
  if (!dladdr(reinterpret_cast<void*>(&FormatGuid), &hostLibrary)) {
    FormatText(error, errorSize, "the host library is not loaded");
    return false;
  }
  for (int i = 0; i < module.ImportCount(); ++i) {
    const char* name = module.ImportName(i);
    // As the loader binds them: the program and what it loaded first, then the module's own.
    void* address = dlsym(RTLD_DEFAULT, name);
    if (!address) address = dlsym(handle, name);
    Dl_info owner;
    if (!address) {
      imports->Sort(name, false);
    } else if (dladdr(address, &owner) && owner.dli_fbase == hostLibrary.dli_fbase) {
      imports->Sort(name, true);
    }
  }
  return true;
}
#endif

}  // namespace

void CheckBinaryInterface(ValidationTarget& target, CheckResult& result) {
  ModuleSymbols module;
  char error[MessageRoom];
  if (!module.Read(target.path, error, sizeof error)) {
    FailOnModuleFile(result, error, target.path, "a channel module of this platform");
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
  HostImports imports;
  if (!SortHostImports(module, target, &imports, error, sizeof error)) {
    Fail(result, error, "every name it imports defined by the host");
  } else if (imports.missing.count > 0) {
    FormatText(observed, sizeof observed, "%d imported name%s the host does not export: %s",
               imports.missing.count, imports.missing.count == 1 ? "" : "s", imports.missing.text);
    Fail(result, observed, "every name it imports defined by the host");
  } else if (imports.standIn.count > 0) {
    FormatText(observed, sizeof observed,
               "%d imported name%s of the stand-in library's own, not of the host's interface: %s",
               imports.standIn.count, imports.standIn.count == 1 ? "" : "s", imports.standIn.text);
    Fail(result, observed, "imports of the host's interface alone");
  }
}
