// vsnprintf that always terminates, on every platform the host builds for.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>

inline void FormatTextV(char* room, size_t size, const char* format, va_list arguments)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 0)))
#endif
    ;
inline void FormatTextV(char* room, size_t size, const char* format, va_list arguments) {
#if defined(_WIN32)
  _vsnprintf(room, size, format, arguments);  // leaves no NUL when the text fills the room
  room[size - 1] = '\0';
#else
  vsnprintf(room, size, format, arguments);
#endif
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
