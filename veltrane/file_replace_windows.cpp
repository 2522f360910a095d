#include <string.h>
#include <windows.h>

#include "file_replace.h"
#include "format_text.h"
#include "windows_error.h"

namespace {

void Explain(char* error, size_t errorSize, const char* path, const char* what, DWORD code,
             const char* outcome) {
  char reason[300];
  DescribeWindowsError(code, reason, sizeof reason);
  FormatText(error, errorSize, "%s: %s: %s; %s", path, what, reason, outcome);
}

// The file the existing `path` stands for, its links followed, in `final`; false when `path`
// is not a file on a disk (a device such as NUL or CON), with the reason in `error`.
bool ExistingFileBehind(const char* path, char* final, DWORD finalSize, char* error,
                        size_t errorSize) {
  HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    Explain(error, errorSize, path, "cannot open it", GetLastError(), "left as it is");
    return false;
  }
  const bool onDisk = GetFileType(file) == FILE_TYPE_DISK;
  const DWORD length = onDisk ? GetFinalPathNameByHandleA(file, final, finalSize, 0) : 0;
  CloseHandle(file);
  if (!onDisk) {
    FormatText(error, errorSize, "%s: is a device or a pipe, not a regular file; left as it is",
               path);
    return false;
  }
  if (length == 0 || length >= finalSize) FormatText(final, finalSize, "%s", path);
  return true;
}

bool WriteAll(HANDLE file, const void* bytes, size_t size) {
  const char* next = static_cast<const char*>(bytes);
  while (size > 0) {
    const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(file, next, chunk, &written, nullptr) || written == 0) return false;
    next += written;
    size -= written;
  }
  return true;
}

}  // namespace

bool ReplaceFileContents(const char* path, const void* bytes, size_t size, char* error,
                         size_t errorSize) {
  const DWORD attributes = GetFileAttributesA(path);
  // Something that has no file attributes may still be there: a device, a pipe.
  const DWORD lookup = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_SUCCESS;
  const bool exists = lookup != ERROR_FILE_NOT_FOUND && lookup != ERROR_PATH_NOT_FOUND;
  if (lookup == ERROR_SUCCESS && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    FormatText(error, errorSize, "%s: is a folder, not a regular file; left as it is", path);
    return false;
  }
  if (lookup == ERROR_SUCCESS && (attributes & FILE_ATTRIBUTE_READONLY)) {
    FormatText(error, errorSize, "%s: is read-only; left as it is", path);
    return false;
  }
  char final[MAX_PATH + 8];
  if (exists) {
    if (!ExistingFileBehind(path, final, sizeof final, error, errorSize)) return false;
  } else {
    FormatText(final, sizeof final, "%s", path);
  }

  char folder[MAX_PATH + 8];
  const char* slash = strrchr(final, '\\');
  const char* forward = strrchr(final, '/');
  if (forward > slash) slash = forward;
  FormatText(folder, sizeof folder, "%.*s", slash ? static_cast<int>(slash - final) : 1,
             slash ? final : ".");
  char temporary[MAX_PATH + 8];
  if (GetTempFileNameA(folder, "chs", 0, temporary) == 0) {
    Explain(error, errorSize, path, "cannot create a temporary file beside it", GetLastError(),
            exists ? "the old file is left as it was" : "nothing was written");
    return false;
  }
  HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  bool saved =
      file != INVALID_HANDLE_VALUE && WriteAll(file, bytes, size) && FlushFileBuffers(file);
  DWORD failure = GetLastError();
  if (file != INVALID_HANDLE_VALUE && !CloseHandle(file) && saved) {
    saved = false;
    failure = GetLastError();
  }
  if (saved && !MoveFileExA(temporary, final, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    saved = false;
    failure = GetLastError();
  }
  if (!saved) {
    DeleteFileA(temporary);
    Explain(error, errorSize, path, "cannot save it", failure,
            exists ? "the old file is left as it was" : "nothing was written");
  }
  return saved;
}
