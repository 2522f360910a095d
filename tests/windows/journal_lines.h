// Looking through the host's journal from checks.
#pragma once

#include <string.h>

#include "veltrane/journal.h"

// The first journal line that starts with `prefix`, or null.
inline const char* FindJournalLine(const char* prefix) {
  for (int i = 0; i < JournalLineCount(); ++i) {
    if (strncmp(JournalLine(i), prefix, strlen(prefix)) == 0) return JournalLine(i);
  }
  return nullptr;
}
