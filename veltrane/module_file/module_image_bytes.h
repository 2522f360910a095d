// Numbers and texts at offsets of a module image, for its format readers: a read of bytes the
// image does not hold gives 0 (or null), so a damaged header is followed no further than the
// bytes, and the tables past what is held are checked against the file's size alone.
#pragma once

#include <string.h>

#include "veltrane/base/format_text.h"
#include "veltrane/module_file/module_image.h"

struct ImageBytes {
  ModuleImage image;
  bool bigEndian;

  bool Holds(unsigned long long offset, unsigned long long count) const {
    return offset <= image.held && count <= image.held - offset;
  }
  // The `size`-byte number at `offset` in the image's byte order.
  unsigned long long Number(unsigned long long offset, int size) const {
    if (!Holds(offset, static_cast<unsigned long long>(size))) return 0;
    unsigned long long value = 0;
    for (int i = 0; i < size; ++i) {
      value = value << 8 | image.bytes[offset + (bigEndian ? i : size - 1 - i)];
    }
    return value;
  }
  // The NUL-terminated text at `offset`, or null when it does not end before `end`, what is
  // held or MaxModuleNameLength bytes on.
  const char* TextAt(unsigned long long offset, unsigned long long end = ~0ull) const {
    if (end > image.held) end = image.held;
    if (offset >= end) return nullptr;
    unsigned long long length = end - offset;
    if (length > MaxModuleNameLength) length = MaxModuleNameLength;
    const void* nul = memchr(image.bytes + offset, '\0', static_cast<size_t>(length));
    return nul ? reinterpret_cast<const char*>(image.bytes + offset) : nullptr;
  }
  // True, with "its program header table ends at byte 9000, past the end of the file (4096
  // bytes)" in `reason`, when the part ends past the file's end.
  bool Beyond(const char* what, unsigned long long end, char* reason, size_t size) const {
    if (end <= image.fileSize) return false;
    FormatText(reason, size, "%s ends at byte %llu, past the end of the file (%llu bytes)", what,
               end, image.fileSize);
    return true;
  }
};
