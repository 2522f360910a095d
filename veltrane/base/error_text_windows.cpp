// Windows: the system's text for an error number, with the number, for one-line errors.
#include "veltrane/base/error_text_windows.h"

#include <string.h>
#include <windows.h>

#include "veltrane/base/format_text.h"
#include "veltrane/base/utf8_windows.h"

namespace {

// The system's text with its inserts filled: %1 is the file the caller's line names already
// ("the file"), %% a percent sign and %n a line break (a space in one line). A text that needs
// an insert the caller cannot give (%2 and on, or %1 in another sense) is left out whole rather
// than shown with a hole: false.
bool FillInserts(const char* text, char* room, size_t size) {
  size_t used = 0;
  auto append = [&](const char* part, size_t length) {
    if (used + length >= size) length = size - 1 - used;
    memcpy(room + used, part, length);
    used += length;
  };
  for (const char* c = text; *c; ++c) {
    if (*c != '%') {
      append(c, 1);
      continue;
    }
    const char next = c[1];
    if (next == '%' || next == '.' || next == '!') {
      append(c + 1, 1);
      ++c;
    } else if (next == 'n' || next == 'r' || next == 't') {
      append(" ", 1);
      ++c;
    } else if (next == '0') {
      break;
    } else if (next == '1' && !(c[2] >= '0' && c[2] <= '9') && c[2] != '!' &&
               !(c > text && c[-1] == 'x')) {
      append("the file", 8);
      ++c;
    } else {
      return false;
    }
  }
  room[used] = '\0';
  return true;
}

}  // namespace

void DescribeWindowsError(unsigned long code, char* room, size_t size) {
  WCHAR wide[256];
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, wide, sizeof wide / sizeof *wide, nullptr);
  wide[length < sizeof wide / sizeof *wide ? length : 0] = u'\0';
  char text[3 * sizeof wide / sizeof *wide];
  Utf8FromWide(wide, text, sizeof text);
  char filled[sizeof text + 16];
  if (!FillInserts(text, filled, sizeof filled)) filled[0] = '\0';
  // The system's texts end a sentence and a line; a one-line error has neither.
  size_t end = strlen(filled);
  while (end > 0 && strchr(" .\r\n", filled[end - 1])) --end;
  filled[end] = '\0';
  FormatText(room, size, "%s (%lu)", end ? filled : "Windows error", code);
}
