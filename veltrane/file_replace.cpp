/*
 * Moves a finished file over another with one system call, MoveFileExA on Windows and rename
 * elsewhere, and on failure returns false with the target's name and the system's reason in the
 * caller's buffer.
 */
#include "file_replace.h"

#include "format_text.h"

#if defined(_WIN32)
#include <windows.h>

bool MoveFileIntoPlace(const char* replacement, const char* target, char* error, size_t errorSize) {
  // Write-through makes the call return only after the move has reached the disk.
  if (MoveFileExA(replacement, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  FormatText(error, errorSize, "%s: cannot replace it (Windows error %lu)", target, GetLastError());
  return false;
}
#else
#include <errno.h>
#include <string.h>

bool MoveFileIntoPlace(const char* replacement, const char* target, char* error, size_t errorSize) {
  if (rename(replacement, target) == 0) return true;
  FormatText(error, errorSize, "%s: cannot replace it: %s", target, strerror(errno));
  return false;
}
#endif
