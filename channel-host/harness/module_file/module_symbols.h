// The names a module file exports and the names it imports, read from the file itself (a PE
// image on Windows, an ELF shared object natively), so that a module the loader refuses can
// still be told what it lacks. Every offset in the file is checked before it is followed, and
// the work and memory of a reading grow with the file's size at most: each name is held once,
// every name ends within MaxModuleNameLength bytes, and a file that gives more names than any
// module has is refused.
#pragma once

#include <stddef.h>

#include "channel-host/harness/module_file/name_set.h"

enum class ModuleFormat {
  Pe,
#if !defined(_WIN32)
  Elf,  // read natively only: the Windows target has no ELF headers
#endif
};

// Far above any module's: a channel module has a few dozen of each.
inline constexpr int MaxModuleNames = 1 << 16;
inline constexpr unsigned long MaxModuleNameLength = 4096;

class ModuleSymbols {
 public:
  ModuleSymbols() = default;
  ~ModuleSymbols();
  ModuleSymbols(const ModuleSymbols&) = delete;
  ModuleSymbols& operator=(const ModuleSymbols&) = delete;

  // False, with a one-line reason, when the file cannot be read or is no module of this
  // platform.
  bool Read(const char* path, char* error, size_t errorSize);
  // The same over bytes in memory (copied), in either format.
  bool ReadBytes(const void* data, unsigned long count, ModuleFormat format, char* error,
                 size_t errorSize);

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
  bool Parse(ModuleFormat format, char* error, size_t errorSize);
  bool ParsePe(char* error, size_t errorSize);
#if !defined(_WIN32)
  bool ParseElf(char* error, size_t errorSize);
#endif
  // The NUL-terminated text at `offset` of the file, or null when it does not end before
  // `end`, the file's end or MaxModuleNameLength bytes on.
  const char* TextAt(unsigned long long offset, unsigned long long end = ~0ull) const;

  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  NameSet exports;
  NameSet imports;
};
