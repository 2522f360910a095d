// Windows primitives of InputFile: a handle opened by its wide path, checked to be on a disk.
#include <windows.h>

#include "veltrane/base/error_text_windows.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/input_file_platform.h"
#include "veltrane/base/long_path_windows.h"
#include "veltrane/base/shown_text.h"
#include "veltrane/base/utf8_windows.h"

namespace {
// The shared interface's intptr_t carries a HANDLE here, cast back for each call. Opening refuses
// folders by their attributes, then asks the opened handle for its type and size. A handle that
// passes both goes to the caller, who must close it; one that fails is closed before returning.
HANDLE HandleOf(intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}
}  // namespace

bool OpenRegularFile(const char* path, intptr_t* handle, unsigned long long* size, char* error,
                     size_t errorSize) {
  char reason[300];
  const LongPath widePath(path);
  if (RefusedWidePath(widePath, path, error, errorSize)) return false;
  // Asked first because CreateFileW, without backup semantics, fails on a folder with a mere
  // access error. A failed lookup refuses nothing: the open below then reports the reason.
  const DWORD attributes = GetFileAttributesW(widePath.Text());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    FormatText(error, errorSize, "%s: is a folder, not a regular file", ShownPath(path).text);
    return false;
  }
  // Sharing only reads keeps others from opening the file to write or delete it while the handle
  // is held.
  HANDLE file = CreateFileW(widePath.Text(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DescribeWindowsError(GetLastError(), reason, sizeof reason);
    FormatText(error, errorSize, "%s: cannot open it: %s", ShownPath(path).text, reason);
    return false;
  }
  LARGE_INTEGER fileSize;
  if (GetFileType(file) != FILE_TYPE_DISK) {
    FormatText(error, errorSize, "%s: is a device or a pipe, not a regular file",
               ShownPath(path).text);
  } else if (!GetFileSizeEx(file, &fileSize)) {
    DescribeWindowsError(GetLastError(), reason, sizeof reason);
    FormatText(error, errorSize, "%s: cannot tell its size: %s", ShownPath(path).text, reason);
  } else {
    *handle = reinterpret_cast<intptr_t>(file);
    *size = static_cast<unsigned long long>(fileSize.QuadPart);
    return true;
  }
  CloseHandle(file);
  return false;
}

void CloseInputHandle(intptr_t handle) {
  CloseHandle(HandleOf(handle));
}

bool ReadInputHandle(intptr_t handle, void* room, unsigned long count) {
  char* next = static_cast<char*>(room);
  while (count > 0) {
    DWORD got = 0;
    // Success with 0 bytes is the end of the file: asked for 10 with 6 left, the loop gets 6, then
    // 0, and returns false.
    if (!ReadFile(HandleOf(handle), next, count, &got, nullptr) || got == 0) return false;
    next += got;
    count -= got;
  }
  return true;
}
