// The names a module file exports and the names it imports, read from the file itself (a PE
// image on Windows, an ELF shared object natively), so that a module the loader refuses can
// still be told what it lacks. Every offset in the file is checked before it is followed.
#pragma once

#include <stddef.h>

class ModuleSymbols {
 public:
  ModuleSymbols() = default;
  ~ModuleSymbols();
  ModuleSymbols(const ModuleSymbols&) = delete;
  ModuleSymbols& operator=(const ModuleSymbols&) = delete;

  // False, with a one-line reason, when the file cannot be read or is no module of this
  // platform.
  bool Read(const char* path, char* error, size_t errorSize);

  bool Exports(const char* name) const;
  int ExportCount() const { return exportCount; }
  const char* ExportName(int index) const { return exports[index]; }
  // An exported name that holds `plain` without being it (a decorated form), or null.
  const char* DecoratedExport(const char* plain) const;

  int ImportCount() const { return importCount; }
  const char* ImportName(int index) const { return imports[index].name; }
  // The library the import is bound to: a DLL's name on Windows; null natively, where a symbol
  // is not bound to a library.
  const char* ImportLibrary(int index) const { return imports[index].library; }

 private:
  struct Import {
    const char* library;
    const char* name;
  };
  bool Parse(char* error, size_t errorSize);
  bool AddExport(const char* name);
  bool AddImport(const char* library, const char* name);
  // The NUL-terminated text at `offset` of the file, or null when it does not end in the file.
  const char* TextAt(unsigned long long offset) const;

  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  const char** exports = nullptr;
  int exportCount = 0;
  Import* imports = nullptr;
  int importCount = 0;
};
