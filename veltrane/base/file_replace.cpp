#include "veltrane/base/file_replace.h"

#include "veltrane/base/file_replace_platform.h"
#include "veltrane/base/shown_text.h"

bool ReplaceFileContents(const char* path, const void* bytes, size_t size, char* error,
                         size_t errorSize) {
  return !RefusedEmptyPath(path, error, errorSize) &&
         SaveOrCheck(path, bytes ? bytes : "", size, error, errorSize);  // empty from any pointer
}

bool CheckFileReplaceable(const char* path, char* error, size_t errorSize) {
  return !RefusedEmptyPath(path, error, errorSize) &&
         SaveOrCheck(path, nullptr, 0, error, errorSize);
}
