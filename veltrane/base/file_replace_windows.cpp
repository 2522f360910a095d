// Windows primitives of the one-step save: wide paths, the final path by handle, MoveFileEx.
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "veltrane/base/error_text_windows.h"
#include "veltrane/base/file_replace_platform.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/handle_io_windows.h"
#include "veltrane/base/long_path_windows.h"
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

// The file the existing `path` stands for, its links followed, in `final`; what is there when
// it is not a file on a disk (a device such as NUL or CON) in `target`.
bool ExistingFileBehind(const WCHAR* widePath, const char* path, WCHAR* final, SaveTarget* target,
                        char* error, size_t errorSize) {
  HANDLE file = CreateFileW(widePath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    char reason[300];
    DescribeWindowsError(GetLastError(), reason, sizeof reason);
    FormatText(error, errorSize, "%s: cannot open it: %s; left as it is", ShownPath(path).text,
               reason);
    return false;
  }
  const bool onDisk = GetFileType(file) == FILE_TYPE_DISK;
  const DWORD length = onDisk ? GetFinalPathNameByHandleW(file, final, PathRoom, 0) : 0;
  CloseHandle(file);
  if (!onDisk) {
    target->kind = "a device or a pipe";
  } else if (length == 0 || length >= PathRoom) {
    CopyPath(final, widePath);
  }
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
HANDLE CreateTemporaryIn(const WCHAR* folder, const WCHAR* name, WCHAR* temporary) {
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

}  // namespace

SaveFiles::~SaveFiles() {
  free(target);
  free(folder);
}

const bool TemporaryFailureTellsOutcome = true;

bool FindSaveTarget(const char* path, SaveFiles& files, SaveTarget* target, char* error,
                    size_t errorSize) {
  const LongPath widePath(path);
  if (RefusedWidePath(widePath, path, error, errorSize)) return false;
  const DWORD attributes = GetFileAttributesW(widePath.Text());
  // Something that has no file attributes may still be there: a device, a pipe.
  const DWORD lookup = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_SUCCESS;
  target->exists = lookup != ERROR_FILE_NOT_FOUND && lookup != ERROR_PATH_NOT_FOUND;
  if (lookup == ERROR_SUCCESS && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    target->kind = "a folder";
    return true;
  }
  if (lookup == ERROR_SUCCESS && (attributes & FILE_ATTRIBUTE_READONLY)) {
    target->readOnly = "read-only";
    return true;
  }
  files.target = static_cast<WCHAR*>(malloc(sizeof(WCHAR) * PathRoom));
  if (!files.target) {
    FormatText(error, errorSize, "%s: no memory to save it; left as it is", ShownPath(path).text);
    return false;
  }
  if (!target->exists) {
    CopyPath(files.target, widePath.Text());
    return true;
  }
  return ExistingFileBehind(widePath.Text(), path, files.target, target, error, errorSize);
}

bool SplitSaveTarget(SaveFiles& files) {
  files.folder = static_cast<WCHAR*>(malloc(2 * sizeof(WCHAR) * PathRoom));
  if (!files.folder) return false;
  files.temporary = files.folder + PathRoom;
  CopyPath(files.folder, files.target);
  WCHAR* slash = nullptr;
  for (WCHAR* c = files.folder; *c; ++c) {
    if (*c == u'\\' || *c == u'/') slash = c;
  }
  files.name = files.target + (slash ? slash - files.folder + 1 : 0);
  if (slash) {
    *slash = u'\0';
  } else {
    CopyPath(files.folder, u".");
  }
  return true;
}

void HoldInterrupts(SaveFiles&) {
  static volatile LONG watching = 0;
  if (InterlockedCompareExchange(&watching, 1, 0) == 0) SetConsoleCtrlHandler(WaitForSaves, TRUE);
  InterlockedIncrement(&savesRunning);
}
void ReleaseInterrupts(SaveFiles&) {
  InterlockedDecrement(&savesRunning);
}

void RemoveLeftBehind(SaveFiles& files) {
  RemoveLeftBehind(files.folder, files.name, files.temporary);
}

bool CreateTemporary(SaveFiles& files) {
  files.file = CreateTemporaryIn(files.folder, files.name, files.temporary);
  return files.file != INVALID_HANDLE_VALUE;
}

// Nothing to carry over: the replaced file takes the temporary file's security, which comes from
// its folder, and a read-only target was refused.
bool KeepPermissions(SaveFiles&) {
  return true;
}

bool WriteTemporary(SaveFiles& files, const void* bytes, size_t size) {
  return WriteFully(files.file, bytes, size);
}
bool FlushTemporary(SaveFiles& files) {
  return FlushFileBuffers(files.file) != 0;
}
bool CloseTemporary(SaveFiles& files) {
  return CloseHandle(files.file) != 0;
}
bool MoveTemporaryOver(SaveFiles& files) {
  return MoveOver(files.temporary, files.target);
}
void RemoveTemporary(SaveFiles& files) {
  DeleteFileW(files.temporary);
}

unsigned long LastSaveFailure() {
  return GetLastError();
}
void DescribeSaveFailure(unsigned long failure, char* room, size_t size) {
  DescribeWindowsError(failure, room, size);
}
