/*
 * Saves bytes as the whole content of a file by writing a temporary file in the same folder and
 * moving it over the target, so a failure before the move leaves the old file alone.
 * ReplaceFileContents turns away paths it cannot use, folders and read-only files, then settles
 * which file is really meant, and SaveBeside writes and moves. Wide paths travel in heap buffers
 * of PathRoom characters, while the caller's own path is kept for the error text.
 */
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "file_replace.h"
#include "format_text.h"
#include "shown_text.h"
#include "utf8_windows.h"
#include "windows_error.h"

namespace {

// Room for any path the wide-character functions take: far beyond MAX_PATH.
const DWORD PathRoom = 32768;

// `to` needs room for PathRoom characters; a longer path is cut to 32767 and its NUL.
void CopyPath(WCHAR* to, const WCHAR* from) {
  size_t length = 0;
  while (from[length] && length < PathRoom - 1) ++length;
  memcpy(to, from, sizeof *to * length);
  to[length] = u'\0';
}

void Explain(char* error, size_t errorSize, const char* path, const char* what, DWORD code,
             const char* outcome) {
  char reason[300];
  DescribeWindowsError(code, reason, sizeof reason);
  FormatText(error, errorSize, "%s: %s: %s; %s", ShownText(path).text, what, reason, outcome);
}

// The file the existing `path` stands for, its links followed, in `final`; false when `path`
// is not a file on a disk (a device such as NUL or CON), with the reason in `error`.
bool ExistingFileBehind(const WCHAR* widePath, const char* path, WCHAR* final, char* error,
                        size_t errorSize) {
  // Access 0 asks only to query the file, and full sharing lets the open succeed while others are
  // using it.
  HANDLE file = CreateFileW(widePath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    Explain(error, errorSize, path, "cannot open it", GetLastError(), "left as it is");
    return false;
  }
  const bool onDisk = GetFileType(file) == FILE_TYPE_DISK;
  const DWORD length = onDisk ? GetFinalPathNameByHandleW(file, final, PathRoom, 0) : 0;
  CloseHandle(file);
  if (!onDisk) {
    FormatText(error, errorSize, "%s: is a device or a pipe, not a regular file; left as it is",
               ShownText(path).text);
    return false;
  }
  // Zero means the call failed, PathRoom or more that the path did not fit; either way the path as
  // given is used.
  if (length == 0 || length >= PathRoom) CopyPath(final, widePath);
  return true;
}

bool WriteAll(HANDLE file, const void* bytes, size_t size) {
  const char* next = static_cast<const char*>(bytes);
  while (size > 0) {
    // WriteFile takes a 32-bit count, so data goes out in pieces of at most 1 GiB: 2.5 GiB takes
    // pieces of 1, 1 and 0.5.
    const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    // A write of no bytes counts as a failure, since repeating it could loop without end.
    if (!WriteFile(file, next, chunk, &written, nullptr) || written == 0) return false;
    next += written;
    size -= written;
  }
  return true;
}

// Writes a temporary file in the folder of `final` and moves it over `final`.
bool SaveBeside(const char* path, bool exists, const WCHAR* final, const void* bytes, size_t size,
                char* error, size_t errorSize) {
  // One block holds two paths, the folder and then the temporary file, so freeing `folder` frees
  // both.
  WCHAR* folder = static_cast<WCHAR*>(malloc(2 * sizeof(WCHAR) * PathRoom));
  if (!folder) {
    FormatText(error, errorSize, "%s: no memory to save it; %s", ShownText(path).text,
               exists ? "the old file is left as it was" : "nothing was written");
    return false;
  }
  WCHAR* temporary = folder + PathRoom;
  CopyPath(folder, final);
  WCHAR* slash = nullptr;
  for (WCHAR* c = folder; *c; ++c) {
    if (*c == u'\\' || *c == u'/') slash = c;
  }
  // Cutting at the last separator turns data\a.txt into data; a bare name belongs to the current
  // folder.
  if (slash) {
    *slash = u'\0';
  } else {
    CopyPath(folder, u".");
  }
  // With 0 as its number the call picks an unused name and creates the empty file, which is why
  // CREATE_ALWAYS opens it below and a failed save deletes it.
  if (GetTempFileNameW(folder, u"chs", 0, temporary) == 0) {
    Explain(error, errorSize, path, "cannot create a temporary file beside it", GetLastError(),
            exists ? "the old file is left as it was" : "nothing was written");
    free(folder);
    return false;
  }
  HANDLE file = CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // Flushing before the move puts the contents on the disk before they take the target's name.
  bool saved =
      file != INVALID_HANDLE_VALUE && WriteAll(file, bytes, size) && FlushFileBuffers(file);
  // Taken at once, because CloseHandle and DeleteFileW may change the last error before Explain
  // uses it.
  DWORD failure = GetLastError();
  // The handle shares nothing, so it must be closed before the move. A failed close counts only if
  // nothing failed earlier, which keeps the first reason.
  if (file != INVALID_HANDLE_VALUE && !CloseHandle(file) && saved) {
    saved = false;
    failure = GetLastError();
  }
  if (saved && !MoveFileExW(temporary, final, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    saved = false;
    failure = GetLastError();
  }
  if (!saved) {
    DeleteFileW(temporary);
    Explain(error, errorSize, path, "cannot save it", failure,
            exists ? "the old file is left as it was" : "nothing was written");
  }
  free(folder);
  return saved;
}

}  // namespace

bool ReplaceFileContents(const char* path, const void* bytes, size_t size, char* error,
                         size_t errorSize) {
  if (RefusedEmptyPath(path, error, errorSize)) return false;
  const WideText widePath(path);
  if (RefusedWidePath(widePath, path, error, errorSize)) return false;
  const DWORD attributes = GetFileAttributesW(widePath.Text());
  // Something that has no file attributes may still be there: a device, a pipe.
  const DWORD lookup = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_SUCCESS;
  // Only these two errors mean a new file. Any other, such as access denied, counts as existing,
  // and ExistingFileBehind then finds out what is there or why it cannot be opened.
  const bool exists = lookup != ERROR_FILE_NOT_FOUND && lookup != ERROR_PATH_NOT_FOUND;
  if (lookup == ERROR_SUCCESS && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    FormatText(error, errorSize, "%s: is a folder, not a regular file; left as it is",
               ShownText(path).text);
    return false;
  }
  if (lookup == ERROR_SUCCESS && (attributes & FILE_ATTRIBUTE_READONLY)) {
    FormatText(error, errorSize, "%s: is read-only; left as it is", ShownText(path).text);
    return false;
  }
  WCHAR* final = static_cast<WCHAR*>(malloc(sizeof(WCHAR) * PathRoom));
  if (!final) {
    FormatText(error, errorSize, "%s: no memory to save it; left as it is", ShownText(path).text);
    return false;
  }
  // `final` is filled here for a new file and by ExistingFileBehind for one that exists.
  if (!exists) CopyPath(final, widePath.Text());
  const bool saved =
      (!exists || ExistingFileBehind(widePath.Text(), path, final, error, errorSize)) &&
      SaveBeside(path, exists, final, bytes, size, error, errorSize);
  free(final);
  return saved;
}
