// A file the user named, read only when it is a regular file no larger than its limit.
#include "veltrane/base/input_file.h"

#include <stdlib.h>

#include "veltrane/base/format_text.h"
#include "veltrane/base/input_file_platform.h"
#include "veltrane/base/shown_text.h"

// Opening hands the path to the platform primitives, checks the reported size against the limit,
// and only then keeps the handle. Reads continue from wherever the last one stopped. A whole-file
// read goes through a local InputFile, so its handle closes on every return, while the buffer
// stays with the WholeFile.
InputFile::~InputFile() {
  if (handle != -1) CloseInputHandle(handle);
}

bool InputFile::Open(const char* path, unsigned long limit, char* error, size_t errorSize) {
  if (RefusedEmptyPath(path, error, errorSize)) return false;
  intptr_t opened = -1;
  unsigned long long fileSize = 0;
  if (!OpenRegularFile(path, &opened, &fileSize, error, errorSize)) return false;
  if (fileSize > limit) {
    FormatText(error, errorSize, "%s: is %lld bytes, more than the %lu a file may have here",
               ShownPath(path).text, static_cast<long long>(fileSize), limit);
    CloseInputHandle(opened);
    return false;
  }
  handle = opened;
  // Cannot lose bits even where unsigned long has 32: the size is at most `limit`.
  size = static_cast<unsigned long>(fileSize);
  return true;
}

bool InputFile::Read(void* room, unsigned long count) {
  return ReadInputHandle(handle, room, count);
}

WholeFile::~WholeFile() {
  free(bytes);
}

bool WholeFile::Read(const char* path, unsigned long limit, char* error, size_t errorSize) {
  InputFile file;
  if (!file.Open(path, limit, error, errorSize)) return false;
  // Freed only after the open succeeded, so a refused path leaves the earlier contents in place.
  free(bytes);
  size = file.Size();
  bytes = static_cast<unsigned char*>(malloc(size + 1));
  if (!bytes) {
    FormatText(error, errorSize, "%s: no memory to read its %lu bytes", ShownPath(path).text, size);
    return false;
  }
  bytes[size] = '\0';
  // Fails when the file has shrunk since Open; bytes added since then are not noticed.
  if (file.Read(bytes, size)) return true;
  FormatText(error, errorSize, "%s: cannot read the %lu bytes it had when opened",
             ShownPath(path).text, size);
  return false;
}
