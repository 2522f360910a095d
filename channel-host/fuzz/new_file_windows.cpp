// Windows: a file made new under a name channel-host chose, never replacing one or following
// links; the folder it goes in.
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "channel-host/fuzz/new_file.h"
#include "veltrane/base/error_text_windows.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/handle_io_windows.h"
#include "veltrane/base/long_path_windows.h"
#include "veltrane/base/shown_text.h"
#include "veltrane/base/utf8_windows.h"

namespace {

// The code is passed in, not read here, because calls made between the failure and this one could
// change the thread's last error.
void Explain(char* error, size_t errorSize, const char* path, const char* what, DWORD code) {
  char reason[300];
  DescribeWindowsError(code, reason, sizeof reason);
  FormatText(error, errorSize, "%s: %s: %s", ShownPath(path).text, what, reason);
}

}  // namespace

NewFileOutcome WriteNewFile(const char* path, const void* bytes, size_t size, char* error,
                            size_t errorSize) {
  const LongPath wide(path);
  if (!wide.Text()) {
    // A name that is not UTF-8 has no Windows error code to describe, so it gets a message of its
    // own.
    if (wide.NotUtf8()) {
      FormatText(error, errorSize, "%s: cannot make it: the name is not UTF-8",
                 ShownPath(path).text);
    } else {
      Explain(error, errorSize, path, "cannot make it", wide.Failure());
    }
    return NewFileFailed;
  }
  // CREATE_NEW fails on any name that is there; on a link itself, not what it points at.
  HANDLE file = CreateFileW(wide.Text(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // Nothing is put in error here: a taken name is an answer, after which WriteNewReplayFile
    // tries the next one.
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) return NewFileNameTaken;
    Explain(error, errorSize, path, "cannot make it", code);
    return NewFileFailed;
  }
  const bool written = WriteFully(file, bytes, size);
  // Read before CloseHandle, which may set an error of its own. When only the close fails, its
  // code is the one reported.
  const DWORD writeError = GetLastError();
  const bool closed = CloseHandle(file) != 0;
  if (written && closed) return NewFileWritten;
  Explain(error, errorSize, path, "cannot write it (nothing was kept)",
          written ? GetLastError() : writeError);
  // Only after the handle is closed: the file was opened with no sharing, so deleting it while
  // open would fail.
  DeleteFileW(wide.Text());
  return NewFileFailed;
}

char* PathInWorkingFolder(const char* name) {
  // Without a buffer the call returns the length with the terminator; with one that is large
  // enough, the length without it. So got < length means the folder fitted, and a folder that grew
  // longer between the two calls is refused.
  const DWORD length = GetCurrentDirectoryW(0, nullptr);
  WCHAR* wide = length ? static_cast<WCHAR*>(malloc(sizeof *wide * length)) : nullptr;
  const DWORD got = wide ? GetCurrentDirectoryW(length, wide) : 0;
  const int folderSize =
      got && got < length ? WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr)
                          : 0;
  // folderSize already counts the terminator, and the 1 is for the backslash: C:\a and f give 5 +
  // 1 + 1 = 7, which is C:\a\f and its end.
  const size_t size = static_cast<size_t>(folderSize) + 1 + strlen(name);
  char* path = folderSize > 0 ? static_cast<char*>(malloc(size)) : nullptr;
  if (path && Utf8FromWide(wide, path, static_cast<size_t>(folderSize))) {
    const size_t used = strlen(path);
    // The root of a drive, such as C:\, already ends in a backslash and gets no second one.
    const bool root = used && path[used - 1] == '\\';
    FormatText(path + used, size - used, "%s%s", root ? "" : "\\", name);
  } else {
    free(path);
    path = nullptr;
  }
  free(wide);
  return path;
}
