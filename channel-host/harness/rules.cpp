#include "rules.h"

#include <stdio.h>
#include <string.h>

#include "../../veltrane/journal.h"

namespace {

bool StartsWith(const char* line, const char* prefix) {
  return strncmp(line, prefix, strlen(prefix)) == 0;
}

bool EndsWith(const char* line, const char* suffix) {
  const size_t length = strlen(line), suffixLength = strlen(suffix);
  return length >= suffixLength && strcmp(line + length - suffixLength, suffix) == 0;
}

}  // namespace

const char* ClearFault(const char* line, bool stencilAllowed) {
  unsigned count = 0;
  char list[8] = "";
  char flags[48] = "";
  // The widths leave room for the terminators: 7 letters in list[8], 47 characters in flags[48].
  // "Clear(0, null, STENCIL," gives 0, "null" and "STENCIL".
  if (sscanf(line, "Clear(%u, %7[a-z], %47[^,],", &count, list, flags) != 3) {
    return "a Clear the host cannot read";
  }
  // Count and list must agree: a count of 2 with "null" compares false with true and is a fault.
  if ((count == 0) != (strcmp(list, "null") == 0)) {
    return count == 0 ? "a rectangle list with a count of 0" : "a rectangle count with no list";
  }
  if (strstr(flags, "0x")) return "flags the device does not know";
  if (strstr(flags, "STENCIL") && !stencilAllowed)
    return "STENCIL where HasStencilBuffer said false";
  if (!strstr(line, "-> D3D_OK")) return "a call the device refused";
  return nullptr;
}

// With no Clear in the journal, `fault` is left untouched.
const char* InvalidClear(bool stencilAllowed, const char** fault) {
  for (int i = 0; i < JournalLineCount(); ++i) {
    const char* line = JournalLine(i);
    if (!StartsWith(line, "Clear(")) continue;
    *fault = ClearFault(line, stencilAllowed);
    if (*fault) return line;
  }
  return nullptr;
}

const char* ClearInRenderedFrame() {
  // False at first, so a Clear before any CheckRenderCount is reported.
  bool mayRender = false;
  for (int i = 0; i < JournalLineCount(); ++i) {
    const char* line = JournalLine(i);
    // The latest answer decides: a false withdraws an earlier true.
    if (StartsWith(line, "CheckRenderCount() -> ")) mayRender = EndsWith(line, "true");
    if (StartsWith(line, "Clear(") && !mayRender) return line;
  }
  return nullptr;
}

int FailedLookups() {
  int failed = 0;
  for (int i = 0; i < JournalLineCount(); ++i) {
    const char* line = JournalLine(i);
    failed += StartsWith(line, "GetSharedChannel(") && EndsWith(line, "-> null");
  }
  return failed;
}

int ModuleMessages() {
  return CountJournalLines("ShowDebugMessage(");
}
