// The working folder channel-host started in, returned to before it opens a file the user named.
#include "channel-host/cli/working_folder.h"

#include <stdlib.h>
#include <string.h>

#include "veltrane/base/format_text.h"

#if defined(_WIN32)
#include <windows.h>

#include "veltrane/base/error_text_windows.h"
#else
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// `code` is a Windows error in one build and an errno in the other; both fit the int that
// `takenError` keeps.
void Describe(int code, const char* what, char* error, size_t errorSize) {
  char reason[200];
#if defined(_WIN32)
  DescribeWindowsError(static_cast<unsigned long>(code), reason, sizeof reason);
#else
  FormatText(reason, sizeof reason, "%s", strerror(code));
#endif
  FormatText(error, errorSize, "cannot %s the working folder: %s", what, reason);
}

}  // namespace

#if defined(_WIN32)
WorkingFolder::WorkingFolder() : folder(nullptr), takenError(0) {
  const DWORD length = GetCurrentDirectoryW(0, nullptr);
  WCHAR* path = length ? static_cast<WCHAR*>(malloc(sizeof *path * length)) : nullptr;
  // The call for the length counts the closing NUL and this one does not: for C:\ab they give 6,
  // then 5. A result of `length` or more means that the path no longer fits.
  const DWORD got = path ? GetCurrentDirectoryW(length, path) : 0;
  if (got == 0 || got >= length) {
    takenError = static_cast<int>(path ? GetLastError() : ERROR_NOT_ENOUGH_MEMORY);
    free(path);
    return;
  }
  folder = path;
}
WorkingFolder::~WorkingFolder() {
  free(folder);
}
bool WorkingFolder::Return(char* error, size_t errorSize) const {
  if (!Taken(error, errorSize)) return false;
  if (SetCurrentDirectoryW(static_cast<const WCHAR*>(folder))) return true;
  Describe(static_cast<int>(GetLastError()), "return to", error, errorSize);
  return false;
}
#else
// `folder` is declared before `takenError`, so it is set first and errno is read straight after
// the open that may have failed.
WorkingFolder::WorkingFolder()
    : folder(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)), takenError(folder < 0 ? errno : 0) {}
// A negative `folder` is an open that failed, with nothing to close.
WorkingFolder::~WorkingFolder() {
  if (folder >= 0) close(folder);
}
bool WorkingFolder::Return(char* error, size_t errorSize) const {
  if (!Taken(error, errorSize)) return false;
  if (fchdir(folder) == 0) return true;
  Describe(errno, "return to", error, errorSize);
  return false;
}
#endif

// The constructor can return no failure, so it is kept and told here. Return asks this first, so
// it uses `folder` only when it was taken.
bool WorkingFolder::Taken(char* error, size_t errorSize) const {
  if (takenError == 0) return true;
  Describe(takenError, "open", error, errorSize);
  return false;
}
