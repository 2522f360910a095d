#include "windows_error.h"

#include <string.h>
#include <windows.h>

#include "format_text.h"

void DescribeWindowsError(unsigned long code, char* room, size_t size) {
  char text[256];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, 0, text, sizeof text, nullptr);
  // The system's texts end a sentence and a line; a one-line error has neither.
  while (length > 0 && strchr(" .\r\n", text[length - 1])) --length;
  text[length] = '\0';
  if (length == 0) FormatText(text, sizeof text, "Windows error");
  // Some texts leave a place for the file's name, which the caller's line gives already.
  char* insert = strstr(text, "%1");
  if (insert) {
    char rest[sizeof text];
    FormatText(rest, sizeof rest, "%s", insert + 2);
    FormatText(insert, sizeof text - static_cast<size_t>(insert - text), "the file%s", rest);
  }
  FormatText(room, size, "%s (%lu)", text, code);
}
