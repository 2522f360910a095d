#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "veltrane/base/error_text_windows.h"
#include "veltrane/base/file_replace_platform.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/handle_io_windows.h"
#include "veltrane/base/shown_text.h"
#include "veltrane/base/utf8_windows.h"

namespace {

// Room for any path the wide-character functions take: far beyond MAX_PATH.
const DWORD PathRoom = 32768;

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
  FormatText(error, errorSize, "%s: %s: %s; %s", ShownPath(path).text, what, reason, outcome);
}

// The file the existing `path` stands for, its links followed, in `final`; false when `path`
// is not a file on a disk (a device such as NUL or CON), with the reason in `error`.
bool ExistingFileBehind(const WCHAR* widePath, const char* path, WCHAR* final, char* error,
                        size_t errorSize) {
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
               ShownPath(path).text);
    return false;
  }
  if (length == 0 || length >= PathRoom) CopyPath(final, widePath);
  return true;
}

// A temporary file is ".NAME.saving-PID-N" beside its target: the saving process's number tells
// a later save whether the file is one left behind by a process that has ended.
const WCHAR SavingMark[] = u".saving-";
// Of a longer name only this much starts the temporary file's, which the folder must take.
const size_t NameRoom = 200;

// Text that grows at the end of a path of PathRoom characters; `full` once it would not fit.
struct WidePath {
  WCHAR* text;
  size_t used = 0;
  bool full = false;

  void Add(const WCHAR* part, size_t most = PathRoom) {
    for (size_t i = 0; i < most && part[i]; ++i) {
      if (used + 1 >= PathRoom) {
        full = true;
        break;
      }
      text[used++] = part[i];
    }
    text[used] = u'\0';
  }
  void AddNumber(unsigned long number) {
    WCHAR digits[12];
    size_t count = 0;
    do {
      digits[count++] = static_cast<WCHAR>(u'0' + number % 10);
      number /= 10;
    } while (number);
    WCHAR reversed[12];
    for (size_t i = 0; i < count; ++i) reversed[i] = digits[count - 1 - i];
    reversed[count] = u'\0';
    Add(reversed);
  }
};

// The digits at `*at`, read on past them; false when there are none.
bool ReadNumber(const WCHAR** at, unsigned long* number) {
  const WCHAR* start = *at;
  *number = 0;
  for (; **at >= u'0' && **at <= u'9' && *at - start < 10; ++*at) {
    *number = *number * 10 + static_cast<unsigned long>(**at - u'0');
  }
  return *at != start;
}

bool ProcessHasEnded(DWORD id) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;  // no process has that number
  DWORD code = 0;
  const bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
  CloseHandle(process);
  return ended;
}

// Removes the temporary files of earlier saves of `name` in `folder` that a process killed
// mid-save left. `room` is room for a path.
void RemoveLeftBehind(const WCHAR* folder, const WCHAR* name, WCHAR* room) {
  WCHAR prefix[NameRoom + 16];
  size_t prefixLength = 0;
  prefix[prefixLength++] = u'.';
  for (size_t i = 0; i < NameRoom && name[i]; ++i) prefix[prefixLength++] = name[i];
  for (const WCHAR* c = SavingMark; *c; ++c) prefix[prefixLength++] = *c;
  prefix[prefixLength] = u'\0';
  WidePath pattern = {room};
  pattern.Add(folder);
  pattern.Add(u"\\");
  const size_t folderLength = pattern.used;
  pattern.Add(prefix);
  pattern.Add(u"*");
  WIN32_FIND_DATAW found;
  HANDLE listing = pattern.full ? INVALID_HANDLE_VALUE : FindFirstFileW(room, &found);
  if (listing == INVALID_HANDLE_VALUE) return;
  do {
    const WCHAR* at = found.cFileName + prefixLength;
    unsigned long saver = 0, count = 0;
    if (memcmp(found.cFileName, prefix, sizeof *prefix * prefixLength) != 0 ||
        !ReadNumber(&at, &saver) || *at++ != u'-' || !ReadNumber(&at, &count) || *at ||
        (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || saver == GetCurrentProcessId() ||
        !ProcessHasEnded(saver)) {
      continue;
    }
    WidePath left = {room};
    left.used = folderLength;
    left.Add(found.cFileName);
    if (!left.full) DeleteFileW(room);
  } while (FindNextFileW(listing, &found));
  FindClose(listing);
}

// A new temporary file for a save of `name` in `folder`, its path in `temporary`.
HANDLE CreateTemporary(const WCHAR* folder, const WCHAR* name, WCHAR* temporary) {
  static volatile LONG saves = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    WidePath path = {temporary};
    path.Add(folder);
    path.Add(u"\\.");
    path.Add(name, NameRoom);
    path.Add(SavingMark);
    path.AddNumber(GetCurrentProcessId());
    path.Add(u"-");
    path.AddNumber(static_cast<unsigned long>(InterlockedIncrement(&saves)));
    if (path.full) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return INVALID_HANDLE_VALUE;
    }
    HANDLE file = CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
  }
  return INVALID_HANDLE_VALUE;
}

// Another process replacing the same target at the same time holds it for a moment: the move
// is tried again for about two seconds.
bool MoveOver(const WCHAR* from, const WCHAR* to) {
  const int MostAttempts = 50;
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    const DWORD failure = GetLastError();
    if ((failure != ERROR_SHARING_VIOLATION && failure != ERROR_ACCESS_DENIED) ||
        attempt == MostAttempts) {
      SetLastError(failure);
      return false;
    }
    Sleep(attempt < 6 ? 1u << attempt : 50);
  }
}

// While a save runs, Ctrl-C and Ctrl-Break wait for it, so that it either replaces its target
// or removes its temporary file before the process ends.
volatile LONG savesRunning = 0;

BOOL WINAPI WaitForSaves(DWORD) {
  while (savesRunning > 0) Sleep(5);
  return FALSE;  // then whatever the process does with the event
}

class SaveRunning {
 public:
  SaveRunning() {
    static volatile LONG watching = 0;
    if (InterlockedCompareExchange(&watching, 1, 0) == 0) SetConsoleCtrlHandler(WaitForSaves, TRUE);
    InterlockedIncrement(&savesRunning);
  }
  ~SaveRunning() { InterlockedDecrement(&savesRunning); }
  SaveRunning(const SaveRunning&) = delete;
  SaveRunning& operator=(const SaveRunning&) = delete;
};

// Writes a temporary file in the folder of `final` and moves it over `final`; with `bytes` null,
// only makes the temporary file and removes it again.
bool SaveBeside(const char* path, bool exists, const WCHAR* final, const void* bytes, size_t size,
                char* error, size_t errorSize) {
  WCHAR* folder = static_cast<WCHAR*>(malloc(2 * sizeof(WCHAR) * PathRoom));
  if (!folder) {
    FormatText(error, errorSize, "%s: no memory to save it; %s", ShownPath(path).text,
               exists ? "the old file is left as it was" : "nothing was written");
    return false;
  }
  WCHAR* temporary = folder + PathRoom;
  CopyPath(folder, final);
  WCHAR* slash = nullptr;
  for (WCHAR* c = folder; *c; ++c) {
    if (*c == u'\\' || *c == u'/') slash = c;
  }
  const WCHAR* name = final + (slash ? slash - folder + 1 : 0);
  if (slash) {
    *slash = u'\0';
  } else {
    CopyPath(folder, u".");
  }
  const SaveRunning running;
  RemoveLeftBehind(folder, name, temporary);
  HANDLE file = CreateTemporary(folder, name, temporary);
  if (file == INVALID_HANDLE_VALUE) {
    Explain(error, errorSize, path, "cannot create a temporary file beside it", GetLastError(),
            exists ? "the old file is left as it was" : "nothing was written");
    free(folder);
    return false;
  }
  if (!bytes) {
    CloseHandle(file);
    DeleteFileW(temporary);
    free(folder);
    return true;
  }
  bool saved = WriteFully(file, bytes, size) && FlushFileBuffers(file);
  DWORD failure = GetLastError();
  if (!CloseHandle(file) && saved) {
    saved = false;
    failure = GetLastError();
  }
  if (saved && !MoveOver(temporary, final)) {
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

// The check makes sure a temporary file can be made beside the target.
bool SaveOrCheck(const char* path, const void* bytes, size_t size, char* error, size_t errorSize) {
  const WideText widePath(path);
  if (RefusedWidePath(widePath, path, error, errorSize)) return false;
  const DWORD attributes = GetFileAttributesW(widePath.Text());
  // Something that has no file attributes may still be there: a device, a pipe.
  const DWORD lookup = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_SUCCESS;
  const bool exists = lookup != ERROR_FILE_NOT_FOUND && lookup != ERROR_PATH_NOT_FOUND;
  if (lookup == ERROR_SUCCESS && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    FormatText(error, errorSize, "%s: is a folder, not a regular file; left as it is",
               ShownPath(path).text);
    return false;
  }
  if (lookup == ERROR_SUCCESS && (attributes & FILE_ATTRIBUTE_READONLY)) {
    FormatText(error, errorSize, "%s: is read-only; left as it is", ShownPath(path).text);
    return false;
  }
  WCHAR* final = static_cast<WCHAR*>(malloc(sizeof(WCHAR) * PathRoom));
  if (!final) {
    FormatText(error, errorSize, "%s: no memory to save it; left as it is", ShownPath(path).text);
    return false;
  }
  if (!exists) CopyPath(final, widePath.Text());
  const bool saved =
      (!exists || ExistingFileBehind(widePath.Text(), path, final, error, errorSize)) &&
      SaveBeside(path, exists, final, bytes, size, error, errorSize);
  free(final);
  return saved;
}
