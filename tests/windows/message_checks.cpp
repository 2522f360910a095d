// The Wine tier's checks of one-line messages: the system's error texts, cut between characters.
#include "tests/windows/message_checks.h"

#include "tests/windows/check.h"
#include "veltrane/base/error_text_windows.h"
#include "veltrane/base/format_text.h"

void RunMessageChecks() {
  char text[300];
  // %1 is the file the caller's line names.
  DescribeWindowsError(193, text, sizeof text);
  CheckText(text, "Bad EXE format for the file (193)", __FILE__, __LINE__);
  // Two inserts, the first a number: the text is left out rather than shown with holes.
  DescribeWindowsError(317, text, sizeof text);
  CheckText(text, "Windows error (317)", __FILE__, __LINE__);
  DescribeWindowsError(2, text, sizeof text);
  CHECK(strstr(text, "%") == nullptr && strstr(text, "(2)") != nullptr);

  // "a", "é" (2 bytes), "模" (3 bytes): four bytes of room hold the first two whole.
  char room[4];
  FormatText(room, sizeof room, "%s", "a\xc3\xa9\xe6\xa8\xa1");
  CheckText(room, "a\xc3\xa9", __FILE__, __LINE__);
}
