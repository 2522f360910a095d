// A module file's exported and imported names, read whole and listed by the module-image reader.
#include "channel-host/harness/module_file/module_symbols.h"

#include <stdlib.h>
#include <string.h>

#include "veltrane/base/format_text.h"
#include "veltrane/base/input_file.h"

ModuleSymbols::~ModuleSymbols() {
  free(bytes);
}

bool ModuleSymbols::Read(const char* path, char* error, size_t errorSize) {
  InputFile file;
  if (!file.Open(path, MaxModuleImageBytes, error, errorSize)) return false;
  const unsigned long size = file.Size();
  bytes = static_cast<unsigned char*>(malloc(size ? size : 1));
  if (!bytes) {
    FormatText(error, errorSize, "no memory to read the module's %lu bytes", size);
    return false;
  }
  if (!file.Read(bytes, size)) {
    FormatText(error, errorSize, "the module's file ends before its %lu bytes", size);
    return false;
  }
#if defined(_WIN32)
  const ModuleImageFormat format = ModuleImageFormat::Pe;
#else
  const ModuleImageFormat format = ModuleImageFormat::Elf;
#endif
  return List({bytes, size, size}, format, error, errorSize);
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
