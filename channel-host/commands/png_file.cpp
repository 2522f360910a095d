// An image of 0x00RRGGBB pixels saved as a PNG file, as the host saves every file.
#include <stdlib.h>

#include "channel-host/commands/png_writer.h"
#include "veltrane/base/file_replace.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/shown_text.h"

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
