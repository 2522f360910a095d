// A channel module file loaded as the host loads it: by path, then its two entry points.
#include "veltrane/module_file/module_loader.h"

#include <string.h>

#include "veltrane/base/format_text.h"
#include "veltrane/base/shown_text.h"
#include "veltrane/journal/journal.h"
#include "veltrane/module_file/module_image.h"

#if defined(_WIN32)
#include <windows.h>

#include "veltrane/base/error_text_windows.h"
#include "veltrane/base/long_path_windows.h"
#include "veltrane/base/utf8_windows.h"
#else
#include <dlfcn.h>
#endif

namespace {

#if defined(_WIN32)
void* OpenLibrary(const char* path) {
  const LongPath widePath(path);
  if (!widePath.Text()) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  return LoadLibraryW(widePath.Text());
}
void* FindEntry(void* handle, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void CloseLibrary(void* handle) {
  FreeLibrary(static_cast<HMODULE>(handle));
}
void DescribeLoadFailure(const char*, char* room, size_t size) {
  DescribeWindowsError(GetLastError(), room, size);
}
#else
// The name dlopen is given: a bare file name means the file in the current folder, not one on
// the library path.
void LibraryName(const char* path, char* room, size_t size) {
  FormatText(room, size, "%s%s", strchr(path, '/') ? "" : "./", path);
}
void* OpenLibrary(const char* path) {
  char name[4096];
  LibraryName(path, name, sizeof name);
  return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}
void* FindEntry(void* handle, const char* name) {
  void* found = dlsym(handle, name);
  // A name the module lacks leaves the loader's message on the heap until a later dl call
  // frees it, which would read as the module's block: asking twice lets it go now.
  if (!found) {
    dlerror();
    dlerror();
  }
  return found;
}
void CloseLibrary(void* handle) {
  dlclose(handle);
}
// The loader's reason without the module's path, which the caller's line gives already, and with
// what it quotes from the file (names of symbols and libraries) escaped.
void DescribeLoadFailure(const char* path, char* room, size_t size) {
  const char* reason = dlerror();
  if (!reason) reason = "unknown reason";
  char name[4096];
  LibraryName(path, name, sizeof name);
  FormatText(room, size, "%s", ShownText(WithoutNamePrefix(reason, name)).text);
}
#endif

}  // namespace

bool LoadChannelModule(const char* path, ChannelModule* module, char* error, size_t errorSize,
                       bool* opened) {
  *module = ChannelModule();
  if (opened) *opened = false;
  if (RefusedEmptyPath(path, error, errorSize)) return false;
  char refusal[256];
  if (!ModuleFileFitsItsHeaders(path, refusal, sizeof refusal)) {
    FormatText(error, errorSize, "%s is not a loadable channel module: %s", ShownPath(path).text,
               refusal);
    return false;
  }
  void* handle = OpenLibrary(path);
  if (opened) *opened = handle != nullptr;
  if (!handle) {
    char reason[512];
    DescribeLoadFailure(path, reason, sizeof reason);
    FormatText(error, errorSize, "%s is not a loadable channel module: %s", ShownPath(path).text,
               reason);
    return false;
  }
  void* getType = FindEntry(handle, "GetType");
  void* initDll = FindEntry(handle, "InitDLL");
  if (!getType || !initDll) {
    FormatText(error, errorSize, "%s is not a channel module: it has no %s entry point",
               ShownPath(path).text, !getType ? "GetType" : "InitDLL");
    CloseLibrary(handle);
    return false;
  }
  module->handle = handle;
  module->getType = reinterpret_cast<GetTypeEntry>(getType);
  module->initDll = reinterpret_cast<InitDllEntry>(initDll);
  return true;
}

void UnloadChannelModule(ChannelModule* module) {
  if (module->handle) CloseLibrary(module->handle);
  *module = ChannelModule();
}

void* FindModuleSymbol(const ChannelModule& module, const char* name) {
  return module.handle ? FindEntry(module.handle, name) : nullptr;
}

void ModuleFileNameFor(const GUID& typeGuid, char* room) {
  char guidText[GuidTextSize];
  FormatGuid(typeGuid, guidText);
#if defined(_WIN32)
  FormatText(room, ModuleFileNameSize, "%s.dll", guidText);
#else
  FormatText(room, ModuleFileNameSize, "%s.so", guidText);
#endif
}

const char* ModuleFileName(const char* path) {
  const char* name = path;
  for (const char* c = path; *c; ++c) {
    if (*c == '/' || *c == '\\') name = c + 1;
  }
  return name;
}
