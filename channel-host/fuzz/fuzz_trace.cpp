// A fuzz run's trace, kept in room taken before the run.
#include "channel-host/fuzz/fuzz_trace.h"

#include <stdarg.h>
#include <string.h>

#include "veltrane/base/format_text.h"

void FuzzTrace::Reserve(size_t bytes) {
  char* reserved = static_cast<char*>(realloc(text, bytes));
  if (!reserved) return;
  text = reserved;
  room = bytes;
  fixed = true;
}

void FuzzTrace::Append(const char* bytes, size_t count) {
  if (count == 0) return;  // an empty trace comes as no bytes at all
  if (size + count + 1 > room && fixed) return;
  if (size + count + 1 > room) {
    const size_t grown = (size + count + 1) * 2;
    char* more = static_cast<char*>(realloc(text, grown));
    if (!more) return;
    text = more;
    room = grown;
  }
  memcpy(text + size, bytes, count);
  size += count;
  text[size] = '\0';
}

void FuzzTrace::Line(const char* format, ...) {
  char line[256];
  va_list arguments;
  va_start(arguments, format);
  FormatTextV(line, sizeof line - 1, format, arguments);
  va_end(arguments);
  const size_t length = strlen(line);
  line[length] = '\n';
  Append(line, length + 1);
}
