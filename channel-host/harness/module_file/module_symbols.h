// The names a module file exports and the names it imports, as the module-image reader lists
// them from the file itself (a PE image on Windows, an ELF shared object natively), so that a
// module the loader refuses can still be told what it lacks; each name held once.
#pragma once

#include <stddef.h>

#include "channel-host/harness/module_file/name_set.h"
#include "veltrane/base/input_file.h"
#include "veltrane/module_file/module_image.h"

class ModuleSymbols {
 public:
  ModuleSymbols() = default;
  ModuleSymbols(const ModuleSymbols&) = delete;
  ModuleSymbols& operator=(const ModuleSymbols&) = delete;

  // False, with a one-line reason, when the file cannot be read or is no module of this
  // platform.
  bool Read(const char* path, char* error, size_t errorSize);
  // The same over a whole image in memory, in either format; the image outlives this.
  bool List(const ModuleImage& image, ModuleImageFormat format, char* error, size_t errorSize);

  bool Exports(const char* name) const { return exports.Contains(nullptr, name); }
  // An exported name that holds `plain` without being it (a decorated form), or null.
  const char* DecoratedExport(const char* plain) const;

  int ExportCount() const { return exports.Count(); }
  const char* ExportName(int index) const { return exports.At(index).name; }

  // Each name once for the library it is bound to.
  int ImportCount() const { return imports.Count(); }
  const char* ImportName(int index) const { return imports.At(index).name; }
  // The library the import is bound to: a DLL's name on Windows; null natively, where a symbol
  // is not bound to a library.
  const char* ImportLibrary(int index) const { return imports.At(index).library; }

 private:
  static bool Keep(void* symbols, ModuleNameKind kind, const char* library, const char* name);

  WholeFile file;  // what Read holds
  NameSet exports;
  NameSet imports;
};
