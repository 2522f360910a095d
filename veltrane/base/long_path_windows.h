// Windows only: a path in the long form every path call takes, of any length, and the line that
// says why a path has none.
#pragma once

#include <stdlib.h>
#include <windows.h>

#include "veltrane/base/error_text_windows.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/shown_text.h"
#include "veltrane/base/utf8_windows.h"

// `path` in the long form every path call takes, of any length: made whole (GetFullPathNameW)
// and, when it names a drive or a share, marked "\\?\" so that no call stops at MAX_PATH; a
// device ("\\.\NUL") or a path marked already stays as it is. Null when it is not UTF-8 or
// there is no memory for it.
class LongPath {
 public:
  explicit LongPath(const char* utf8) {
    const WideText given(utf8);
    if (!given.Text()) return;
    utf8Given = true;
    // Room before the whole path for the longest mark, "\\?\UNC" in place of one backslash.
    const DWORD markRoom = 7;
    for (DWORD room = GetFullPathNameW(given.Text(), 0, nullptr, nullptr); room > 0;) {
      free(held);
      held = static_cast<WCHAR*>(malloc(sizeof *held * (markRoom + room)));
      const DWORD length =
          held ? GetFullPathNameW(given.Text(), room, held + markRoom, nullptr) : 0;
      if (length > 0 && length < room) {
        Mark(held + markRoom);
        return;
      }
      room = length;  // the path's folder changed meanwhile: the room it needs now
    }
    failure = GetLastError();
    free(held);
    held = nullptr;
  }
  ~LongPath() { free(held); }
  LongPath(const LongPath&) = delete;
  LongPath& operator=(const LongPath&) = delete;

  const WCHAR* Text() const { return held ? text : nullptr; }
  // Why there is no text: not UTF-8, or the system's error.
  bool NotUtf8() const { return !utf8Given; }
  DWORD Failure() const { return failure; }

 private:
  static bool StartsWith(const WCHAR* path, const WCHAR* start) {
    for (; *start; ++path, ++start) {
      if (*path != *start) return false;
    }
    return true;
  }
  void Mark(WCHAR* full) {
    text = full;
    if (StartsWith(full, u"\\\\?\\") || StartsWith(full, u"\\\\.\\")) return;
    const WCHAR* mark = nullptr;
    if (StartsWith(full, u"\\\\")) {
      mark = u"\\\\?\\UNC";  // "\\server\share" as "\\?\UNC\server\share"
      ++full;
    } else if (full[0] && full[1] == u':' && full[2] == u'\\') {
      mark = u"\\\\?\\";
    } else {
      return;
    }
    size_t length = 0;
    while (mark[length]) ++length;
    text = full - length;
    for (size_t i = 0; i < length; ++i) text[i] = mark[i];
  }

  WCHAR* held = nullptr;
  WCHAR* text = nullptr;
  bool utf8Given = false;
  DWORD failure = ERROR_NOT_ENOUGH_MEMORY;
};

// True, with the one-line reason in `error`, when `path` had no long form.
inline bool RefusedWidePath(const LongPath& wide, const char* path, char* error, size_t errorSize) {
  if (wide.Text()) return false;
  char reason[200] = "it is not UTF-8";
  if (!wide.NotUtf8()) DescribeWindowsError(wide.Failure(), reason, sizeof reason);
  FormatText(error, errorSize, "%s: is not a path the system takes: %s", ShownPath(path).text,
             reason);
  return true;
}
