#include <stdlib.h>

#include "../veltrane/file_replace.h"
#include "../veltrane/format_text.h"
#include "../veltrane/shown_text.h"
#include "png_writer.h"

bool WritePng(const char* path, int width, int height, const unsigned* pixels, char* error,
              size_t errorSize) {
  size_t size = 0;
  unsigned char* bytes = EncodePng(width, height, pixels, &size);
  if (!bytes) {
    FormatText(error, errorSize, "%s: no memory to encode the picture; nothing was written",
               ShownPath(path).text);
    return false;
  }
  const bool saved = ReplaceFileContents(path, bytes, size, error, errorSize);
  free(bytes);
  return saved;
}
