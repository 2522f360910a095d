// A module file's exported and imported names, read whole and listed by the module-image reader.
#include "channel-host/harness/module_file/module_symbols.h"

#include <string.h>

bool ModuleSymbols::Read(const char* path, char* error, size_t errorSize) {
  if (!file.Read(path, MaxModuleImageBytes, error, errorSize)) return false;
  const unsigned long size = file.Size();
#if defined(_WIN32)
  const ModuleImageFormat format = ModuleImageFormat::Pe;
#else
  const ModuleImageFormat format = ModuleImageFormat::Elf;
#endif
  return List({file.Bytes(), size, size}, format, error, errorSize);
}

bool ModuleSymbols::List(const ModuleImage& image, ModuleImageFormat format, char* error,
                         size_t errorSize) {
  return ListModuleImageNames(image, format, Keep, this, error, errorSize);
}

bool ModuleSymbols::Keep(void* symbols, ModuleNameKind kind, const char* library,
                         const char* name) {
  ModuleSymbols& kept = *static_cast<ModuleSymbols*>(symbols);
  return (kind == ModuleNameKind::Export ? kept.exports : kept.imports).Add(library, name);
}

const char* ModuleSymbols::DecoratedExport(const char* plain) const {
  for (int i = 0; i < exports.Count(); ++i) {
    const char* name = exports.At(i).name;
    if (strcmp(name, plain) != 0 && strstr(name, plain)) return name;
  }
  return nullptr;
}
