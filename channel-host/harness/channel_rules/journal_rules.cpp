#include "journal_rules.h"

#include <stdio.h>
#include <string.h>

#include "../../../veltrane/journal.h"
#include "../../../veltrane/ozm_list.h"

namespace {
const char LookupPrefix[] = "GetSharedChannel(";
}

int FailedLookups() {
  const char found[] = "-> null";
  int failed = 0;
  for (int i = 0; i < JournalLineCount(); ++i) {
    const char* line = JournalLine(i);
    const size_t length = strlen(line);
    failed += strncmp(line, LookupPrefix, sizeof LookupPrefix - 1) == 0 &&
              length >= sizeof found - 1 && strcmp(line + length - (sizeof found - 1), found) == 0;
  }
  return failed;
}

const char* UndeclaredLookup(const Ozm_List& dependencies) {
  for (int i = 0; i < JournalLineCount(); ++i) {
    const char* line = JournalLine(i);
    if (strncmp(line, LookupPrefix, sizeof LookupPrefix - 1) != 0) continue;
    const char* lookedUp = line + sizeof LookupPrefix - 1;
    bool declared = false;
    for (int d = 0; d < dependencies.Count() && !declared; ++d) {
      char text[GuidTextSize];
      FormatGuid(dependencies.At(d), text);
      declared = strncmp(text, lookedUp, GuidTextSize - 1) == 0;
    }
    if (!declared) return lookedUp;
  }
  return nullptr;
}

const char* UndeclaredChildRead(int declared, int* slot) {
  for (int i = 0; i < JournalLineCount(); ++i) {
    const char* line = JournalLine(i);
    if (sscanf(line, "GetChild(%d)", slot) == 1 && (*slot < 0 || *slot >= declared)) return line;
  }
  return nullptr;
}

const char* ClearFault(const char* line, bool stencilAllowed) {
  unsigned count = 0;
  char list[8] = "";
  char flags[48] = "";
  if (sscanf(line, "Clear(%u, %7[a-z], %47[^,],", &count, list, flags) != 3) {
    return "a Clear the host cannot read";
  }
  if ((count == 0) != (strcmp(list, "null") == 0)) {
    return count == 0 ? "a rectangle list with a count of 0" : "a rectangle count with no list";
  }
  if (strstr(flags, "0x")) return "flags the device does not know";
  if (strstr(flags, "STENCIL") && !stencilAllowed)
    return "STENCIL where HasStencilBuffer said false";
  if (!strstr(line, "-> D3D_OK")) return "a call the device refused";
  return nullptr;
}

const char* InvalidClear(bool stencilAllowed, const char** fault) {
  for (int i = 0; i < JournalLineCount(); ++i) {
    const char* line = JournalLine(i);
    if (strncmp(line, "Clear(", 6) != 0) continue;
    *fault = ClearFault(line, stencilAllowed);
    if (*fault) return line;
  }
  return nullptr;
}

const char* ClearInRenderedFrame() {
  const char answer[] = "CheckRenderCount() -> ";
  bool mayRender = false;
  for (int i = 0; i < JournalLineCount(); ++i) {
    const char* line = JournalLine(i);
    if (strncmp(line, answer, sizeof answer - 1) == 0) {
      mayRender = strcmp(line + sizeof answer - 1, "true") == 0;
    }
    if (strncmp(line, "Clear(", 6) == 0 && !mayRender) return line;
  }
  return nullptr;
}

int ModuleMessages() {
  return CountJournalLines("ShowDebugMessage(");
}
