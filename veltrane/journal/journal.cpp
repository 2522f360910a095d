// The host's journal: every host call a channel makes, kept in order as a typed record.
#include "veltrane/journal/journal.h"

#include <string.h>

#include "veltrane/journal/journal_text.h"

namespace {

const int JournalCapacity = 4096;

int recordCount = 0;
int droppedCount = 0;
JournalRecord records[JournalCapacity];
// Each record's line once asked for; an empty line is one not made yet.
char lines[JournalCapacity][JournalLineSize];

}  // namespace

bool journalRecording = false;

void JournalSetRecording(bool on) {
  journalRecording = on;
}

// Only `call` is set. The rest of the record may still hold an earlier call's data from before a
// reset, so the caller must fill the union member that belongs to `call`.
JournalRecord* JournalAppend(JournaledCall call) {
  if (!journalRecording) return nullptr;
  if (recordCount == JournalCapacity) {
    ++droppedCount;
    return nullptr;
  }
  // Drops any line the slot had before a reset; otherwise JournalLine would return that old text
  // for the new record.
  lines[recordCount][0] = '\0';
  JournalRecord* record = &records[recordCount++];
  record->call = call;
  return record;
}

// `size` must be at least 1, as one byte is reserved for the terminator: with room for 4, "abcdef"
// is kept as "abc".
void JournalCopyText(char* room, size_t size, const char* text) {
  if (!text) text = "(null)";
  size_t length = 0;
  while (length < size - 1 && text[length]) ++length;
  memcpy(room, text, length);
  room[length] = '\0';
}

void JournalCopyChannel(JournalChannel& kept, const Ozm_Channel* channel, const char* label) {
  kept.channel = channel;
  JournalCopyText(kept.label, sizeof kept.label, label);
}

int JournalRecordCount() {
  return recordCount;
}
const JournalRecord& JournalRecordAt(int index) {
  return records[index];
}

int FindJournalRecord(JournaledCall call) {
  for (int i = 0; i < recordCount; ++i) {
    if (records[i].call == call) return i;
  }
  return -1;
}

int CountJournalRecords(JournaledCall call) {
  int count = 0;
  for (int i = 0; i < recordCount; ++i) count += records[i].call == call;
  return count;
}

const char* JournalLine(int index) {
  if (index < 0 || index >= recordCount) return "";
  // Formatted once and then reused, so a record changed after its line was first asked for still
  // shows the old text.
  if (!lines[index][0]) FormatJournalRecord(records[index], lines[index], JournalLineSize);
  return lines[index];
}

int JournalDroppedCount() {
  return droppedCount;
}
// Records and lines stay in place but out of reach, and JournalAppend overwrites them one by one.
void JournalReset() {
  recordCount = 0;
  droppedCount = 0;
}
