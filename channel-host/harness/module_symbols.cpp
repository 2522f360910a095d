/*
 * Keeps a module file whole in memory and answers questions about its names. Read loads the file
 * and then calls Parse, which fills the two lists through AddExport and AddImport. The names are
 * pointers into the file's bytes, not copies, so they are valid only as long as the object.
 */
#include "module_symbols.h"

#include <stdlib.h>
#include <string.h>

#include "../../veltrane/channel_file_format.h"
#include "../../veltrane/input_file.h"

ModuleSymbols::~ModuleSymbols() {
  free(bytes);
  free(exports);
  free(imports);
}

bool ModuleSymbols::Read(const char* path, char* error, size_t errorSize) {
  InputFile file;
  // A module is far smaller than the largest channel file the host reads.
  if (!file.Open(path, ChannelFileSizeLimit, error, errorSize)) return false;
  size = file.Size();
  // malloc(0) may return null, which would pass for a failure, so an empty file gets one byte.
  bytes = static_cast<unsigned char*>(malloc(size ? size : 1));
  if (!bytes || !file.Read(bytes, size)) {
    free(bytes);
    bytes = nullptr;
    size = 0;
    return false;
  }
  return Parse(error, errorSize);
}

bool ModuleSymbols::Exports(const char* name) const {
  for (int i = 0; i < exportCount; ++i) {
    if (strcmp(exports[i], name) == 0) return true;
  }
  return false;
}

const char* ModuleSymbols::DecoratedExport(const char* plain) const {
  for (int i = 0; i < exportCount; ++i) {
    // For "Create", an export "_Create@4" matches and "Create" itself does not; the first match in
    // list order wins.
    if (strcmp(exports[i], plain) != 0 && strstr(exports[i], plain)) return exports[i];
  }
  return nullptr;
}

bool ModuleSymbols::AddExport(const char* name) {
  const char** grown =
      static_cast<const char**>(realloc(exports, sizeof *exports * (exportCount + 1)));
  // On failure the old list is untouched and still owned by the object.
  if (!grown) return false;
  exports = grown;
  exports[exportCount++] = name;
  return true;
}

bool ModuleSymbols::AddImport(const char* library, const char* name) {
  Import* grown = static_cast<Import*>(realloc(imports, sizeof *imports * (importCount + 1)));
  if (!grown) return false;
  imports = grown;
  imports[importCount++] = {library, name};
  return true;
}

const char* ModuleSymbols::TextAt(unsigned long long offset) const {
  // Tested first so that size - offset cannot wrap.
  if (offset >= size) return nullptr;
  const void* end = memchr(bytes + offset, '\0', size - offset);
  return end ? reinterpret_cast<const char*>(bytes + offset) : nullptr;
}
