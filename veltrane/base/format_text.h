// vsnprintf that always terminates, on every platform the host builds for, and never ends in
// part of a UTF-8 character.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

inline void FormatTextV(char* room, size_t size, const char* format, va_list arguments)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 0)))
#endif
    ;
inline void FormatTextV(char* room, size_t size, const char* format, va_list arguments) {
#if defined(_WIN32)
  // Leaves no NUL, and gives a negative length, when the text fills the room.
  const int length = _vsnprintf(room, size, format, arguments);
  room[size - 1] = '\0';
  const bool cut = length < 0 || static_cast<size_t>(length) >= size;
#else
  const bool cut = static_cast<size_t>(vsnprintf(room, size, format, arguments)) >= size;
#endif
  if (!cut || size < 2) return;
  // A text cut short ends before a UTF-8 character the room could not hold whole.
  size_t start = size - 2;
  while (start > 0 && (static_cast<unsigned char>(room[start]) & 0xc0) == 0x80) --start;
  const unsigned char lead = static_cast<unsigned char>(room[start]);
  const size_t need = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
  if (start + need > size - 1) room[start] = '\0';
}

inline void FormatText(char* room, size_t size, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
inline void FormatText(char* room, size_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  FormatTextV(room, size, format, arguments);
  va_end(arguments);
}

// `line` past a leading "`name`: ", for a caller whose own line names the file already.
inline const char* WithoutNamePrefix(const char* line, const char* name) {
  const size_t length = strlen(name);
  const bool named = strncmp(line, name, length) == 0 && strncmp(line + length, ": ", 2) == 0;
  return named ? line + length + 2 : line;
}
