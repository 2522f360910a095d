// Windows only: the host's texts are UTF-8 throughout, so that any file name the system allows
// reaches the file and is printed right; the system is asked through its wide-character
// functions, and these convert at that edge.
#pragma once

#include <stdlib.h>
#include <windows.h>

#include "veltrane/base/format_text.h"
#include "veltrane/base/shown_text.h"

// `text` as UTF-16, owned; null when it is not UTF-8 or there is no memory for it.
class WideText {
 public:
  explicit WideText(const char* utf8) {
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
    if (length <= 0) return;
    wide = static_cast<WCHAR*>(malloc(sizeof *wide * static_cast<size_t>(length)));
    if (wide && MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, wide, length) <= 0) {
      free(wide);
      wide = nullptr;
    }
  }
  ~WideText() { free(wide); }
  WideText(const WideText&) = delete;
  WideText& operator=(const WideText&) = delete;

  const WCHAR* Text() const { return wide; }

 private:
  WCHAR* wide = nullptr;
};

// `wide` as UTF-8 in `room`; false (and `room` empty) when it does not fit.
inline bool Utf8FromWide(const WCHAR* wide, char* room, size_t size) {
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide, -1, room, static_cast<int>(size), nullptr, nullptr);
  if (length <= 0 && size > 0) room[0] = '\0';
  return length > 0;
}

// The file a loaded module (null: the program) was loaded from, as UTF-8.
inline bool ModulePathUtf8(HMODULE module, char* room, size_t size) {
  const DWORD wideRoom = 32768;
  WCHAR* wide = static_cast<WCHAR*>(malloc(sizeof *wide * wideRoom));
  const DWORD length = wide ? GetModuleFileNameW(module, wide, wideRoom) : 0;
  const bool found = length > 0 && length < wideRoom && Utf8FromWide(wide, room, size);
  free(wide);
  return found;
}

// True, with the one-line reason in `error`, when `path` had no wide form.
inline bool RefusedWidePath(const WideText& wide, const char* path, char* error, size_t errorSize) {
  if (wide.Text()) return false;
  FormatText(error, errorSize, "%s: is not a path the system takes (not UTF-8, or no memory)",
             ShownPath(path).text);
  return true;
}
