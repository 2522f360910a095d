// How far fuzzing has come: a line rewritten in place on a terminal, a line every few seconds else.
#include "channel-host/fuzz/fuzz_progress.h"

#include <stdio.h>
#include <string.h>

#include "veltrane/base/format_text.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

// How often the line is rewritten on a terminal, and printed anew elsewhere.
const double TerminalInterval = 0.25;
const double LineInterval = 5.0;

bool OutputIsTerminal() {
#if defined(_WIN32)
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
#else
  return isatty(fileno(stdout)) != 0;
#endif
}

}  // namespace

FuzzProgress::FuzzProgress(bool shown, double start)
    : shown(shown), terminal(shown && OutputIsTerminal()), start(start), shownAt(start) {}

void FuzzProgress::Update(long runs, long steps, double now, const char* coverage) {
  if (!shown || now - shownAt < (terminal ? TerminalInterval : LineInterval)) return;
  shownAt = now;
  const double elapsed = now - start;
  char line[192];
  FormatText(line, sizeof line, "fuzzing: %ld runs, %ld steps in %.0f s, %.0f steps/s%s", runs,
             steps, elapsed, elapsed > 0 ? static_cast<double>(steps) / elapsed : 0.0, coverage);
  if (!terminal) {
    printf("%s\n", line);
  } else {
    const size_t length = strlen(line);
    printf("\r%s%*s", line, width > length ? static_cast<int>(width - length) : 0, "");
    width = length;
  }
  fflush(stdout);
}

void FuzzProgress::End() {
  if (!terminal || width == 0) return;
  printf("\r%*s\r", static_cast<int>(width), "");
  fflush(stdout);
  width = 0;
}
