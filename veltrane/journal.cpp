/*
 * Keeps a journal of text lines in a fixed static array, so recording needs no allocation for its
 * storage. While recording is on, JournalAdd formats each call into the next free line; once all
 * 4096 are used it only counts what it drops. The readers and prefix searches look no further than
 * `lineCount`, so a reset just zeroes the counters.
 */
#include "journal.h"

#include <string.h>

#include "format_text.h"

namespace {

const int JournalCapacity = 4096;
const int JournalLineSize = 160;

int lineCount = 0;
int droppedCount = 0;
char lines[JournalCapacity][JournalLineSize];

}  // namespace

bool journalRecording = false;

void JournalSetRecording(bool on) {
  journalRecording = on;
}

void JournalAdd(const char* format, ...) {
  if (!journalRecording) return;
  if (lineCount == JournalCapacity) {
    ++droppedCount;
    return;
  }
  va_list arguments;
  va_start(arguments, format);
  FormatTextV(lines[lineCount++], JournalLineSize, format, arguments);
  va_end(arguments);
}

int JournalLineCount() {
  return lineCount;
}
const char* JournalLine(int index) {
  return index >= 0 && index < lineCount ? lines[index] : "";
}
int JournalDroppedCount() {
  return droppedCount;
}
void JournalReset() {
  lineCount = 0;
  droppedCount = 0;
}

const char* FindJournalLine(const char* prefix) {
  for (int i = 0; i < lineCount; ++i) {
    if (strncmp(lines[i], prefix, strlen(prefix)) == 0) return lines[i];
  }
  return nullptr;
}

int CountJournalLines(const char* prefix) {
  int count = 0;
  for (int i = 0; i < lineCount; ++i) count += strncmp(lines[i], prefix, strlen(prefix)) == 0;
  return count;
}
