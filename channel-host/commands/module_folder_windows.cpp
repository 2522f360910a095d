// Windows: the folder of a new module, and random bytes from the system's generator (bcrypt).
#include <windows.h>
// After windows.h, whose types it takes; Wine's bcrypt.h declares no C linkage itself.
extern "C" {
#include <bcrypt.h>
}

#include "channel-host/commands/module_folder.h"
#include "veltrane/base/error_text_windows.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/long_path_windows.h"
#include "veltrane/base/shown_text.h"

namespace {

// The code is passed in, unlike in the POSIX twin, so that a caller can save it before another
// system call replaces it.
void Explain(char* error, size_t errorSize, const char* path, const char* what, DWORD code) {
  char reason[300];
  DescribeWindowsError(code, reason, sizeof reason);
  FormatText(error, errorSize, "%s: %s: %s", ShownPath(path).text, what, reason);
}

// `path`\* as a wide text, owned; null when it is not UTF-8 or there is no memory.
WCHAR* EveryEntryPattern(const char* path) {
  const LongPath wide(path);
  if (!wide.Text()) return nullptr;
  size_t length = 0;
  while (wide.Text()[length]) ++length;
  // The 3 is the backslash, the star and the NUL: a path of 5 units takes 8.
  WCHAR* pattern = static_cast<WCHAR*>(malloc(sizeof *pattern * (length + 3)));
  if (!pattern) return nullptr;
  for (size_t i = 0; i < length; ++i) pattern[i] = wide.Text()[i];
  pattern[length] = L'\\';
  pattern[length + 1] = L'*';
  pattern[length + 2] = 0;
  return pattern;
}

// True for "." and ".." alone: ".git" fails on its second character and "..." on its third.
bool IsDotEntry(const WCHAR* name) {
  return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

}  // namespace

FolderState ExamineFolder(const char* path, char* error, size_t errorSize) {
  const LongPath wide(path);
  if (RefusedWidePath(wide, path, error, errorSize)) return FolderState::Unknown;
  const DWORD attributes = GetFileAttributesW(wide.Text());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    // The first is given when the last part of the path is missing, the second when a folder above
    // it is; both mean that nothing is there.
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return FolderState::Missing;
    Explain(error, errorSize, path, "cannot look at it", code);
    return FolderState::Unknown;
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return FolderState::NotAFolder;
  // FindFirstFileW lists what matches a pattern; given the bare path it would find the folder
  // itself and not its entries. The pattern is ours to free.
  WCHAR* pattern = EveryEntryPattern(path);
  if (!pattern) {
    FormatText(error, errorSize, "%s: cannot list it: no memory", ShownPath(path).text);
    return FolderState::Unknown;
  }
  WIN32_FIND_DATAW found;
  HANDLE listing = FindFirstFileW(pattern, &found);
  free(pattern);
  if (listing == INVALID_HANDLE_VALUE) {
    Explain(error, errorSize, path, "cannot list it", GetLastError());
    return FolderState::Unknown;
  }
  FolderState state = FolderState::Empty;
  // FindFirstFileW has already filled `found` with the first entry, so it is tested before the
  // next is asked for.
  do {
    if (!IsDotEntry(found.cFileName)) {
      state = FolderState::NotEmpty;
      break;
    }
  } while (FindNextFileW(listing, &found));
  // A find handle is closed by FindClose, not by CloseHandle.
  FindClose(listing);
  return state;
}

bool MakeFolder(const char* path, char* error, size_t errorSize) {
  const LongPath wide(path);
  if (RefusedWidePath(wide, path, error, errorSize)) return false;
  if (CreateDirectoryW(wide.Text(), nullptr)) return true;
  // Saved before GetFileAttributesW, which may replace it: the message must tell why the folder
  // was not made.
  const DWORD code = GetLastError();
  const DWORD attributes = GetFileAttributesW(wide.Text());
  // A plain file of that name gives ERROR_ALREADY_EXISTS as well, so the attributes must also say
  // that it is a folder.
  if (code == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return true;
  }
  Explain(error, errorSize, path, "cannot make the folder", code);
  return false;
}

// Windows runs a script by its name, not by a mode.
bool MarkRunnable(const char*, char*, size_t) {
  return true;
}

bool FillRandomBytes(unsigned char* bytes, size_t count, char* error, size_t errorSize) {
  // With this flag the system's preferred generator is used and the algorithm handle must be null,
  // so there is no provider to open or close.
  const NTSTATUS status =
      BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(count), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  // An NTSTATUS is signed, and its failures have the top bit set: 0xC0000001 is negative, while 0
  // is success.
  if (status >= 0) return true;
  // The status is not a Win32 error code as GetLastError gives, so it is shown in hex and not
  // passed to DescribeWindowsError.
  FormatText(error, errorSize, "the system gave no random bytes (BCryptGenRandom: 0x%08lx)",
             static_cast<unsigned long>(status));
  return false;
}
