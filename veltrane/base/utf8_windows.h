// Windows only: the host's texts are UTF-8 throughout, so that any file name the system allows
// reaches the file and is printed right; the system is asked through its wide-character
// functions, and these convert at that edge.
#pragma once

#include <stdlib.h>
#include <windows.h>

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

// The file a loaded module (null: the program) was loaded from, whole, as UTF-8, in memory of
// its own; null when the system cannot say (or there is no memory for it).
class ModulePath {
 public:
  explicit ModulePath(HMODULE module) {
    for (DWORD room = 512; room <= 65536; room *= 2) {
      WCHAR* wide = static_cast<WCHAR*>(malloc(sizeof *wide * room));
      const DWORD length = wide ? GetModuleFileNameW(module, wide, room) : 0;
      if (length > 0 && length < room) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
        utf8 = size > 0 ? static_cast<char*>(malloc(static_cast<size_t>(size))) : nullptr;
        if (utf8 && !Utf8FromWide(wide, utf8, static_cast<size_t>(size))) {
          free(utf8);
          utf8 = nullptr;
        }
      }
      free(wide);
      if (length < room) return;  // found, or the system has no name for it
    }
  }
  ~ModulePath() { free(utf8); }
  ModulePath(const ModulePath&) = delete;
  ModulePath& operator=(const ModulePath&) = delete;

  const char* Text() const { return utf8; }

 private:
  char* utf8 = nullptr;
};
