#include "channel-host/harness/module_file/module_symbols.h"

#include <stdlib.h>
#include <string.h>

#include "veltrane/base/format_text.h"
#include "veltrane/base/input_file.h"
#include "veltrane/channel_file/channel_file_format.h"

ModuleSymbols::~ModuleSymbols() {
  free(bytes);
}

bool ModuleSymbols::Read(const char* path, char* error, size_t errorSize) {
  InputFile file;
  // A module is far smaller than the largest channel file the host reads.
  if (!file.Open(path, ChannelFileSizeLimit, error, errorSize)) return false;
  size = file.Size();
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
  return Parse(ModuleFormat::Pe, error, errorSize);
#else
  return Parse(ModuleFormat::Elf, error, errorSize);
#endif
}

bool ModuleSymbols::ReadBytes(const void* data, unsigned long count, ModuleFormat format,
                              char* error, size_t errorSize) {
  bytes = static_cast<unsigned char*>(malloc(count ? count : 1));
  if (!bytes) {
    FormatText(error, errorSize, "no memory to read the module's %lu bytes", count);
    return false;
  }
  memcpy(bytes, data, count);
  size = count;
  return Parse(format, error, errorSize);
}

bool ModuleSymbols::Parse(ModuleFormat format, char* error, size_t errorSize) {
#if !defined(_WIN32)
  if (format == ModuleFormat::Elf) return ParseElf(error, errorSize);
#endif
  (void)format;
  return ParsePe(error, errorSize);
}

const char* ModuleSymbols::DecoratedExport(const char* plain) const {
  for (int i = 0; i < exports.Count(); ++i) {
    const char* name = exports.At(i).name;
    if (strcmp(name, plain) != 0 && strstr(name, plain)) return name;
  }
  return nullptr;
}

const char* ModuleSymbols::TextAt(unsigned long long offset, unsigned long long end) const {
  if (end > size) end = size;
  if (offset >= end) return nullptr;
  unsigned long long length = end - offset;
  if (length > MaxModuleNameLength) length = MaxModuleNameLength;
  const void* nul = memchr(bytes + offset, '\0', static_cast<size_t>(length));
  return nul ? reinterpret_cast<const char*>(bytes + offset) : nullptr;
}
