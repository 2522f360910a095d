// The host's journal: every host operation a channel calls, in order, with its arguments and
// answer, and the calls on the host's own channels and device. Each call is kept as a typed
// record, which rules read field by field; its text line is made only when someone asks for it
// (traces, the run command, tests). Recording is off until a host program turns it on, and then
// costs no heap allocation and no formatting.
#pragma once

#include <stddef.h>

#include "host/export.h"
#include "veltrane/journal/journal_record.h"

VELTRANE_API void JournalSetRecording(bool recording);
VELTRANE_API extern bool journalRecording;
inline bool JournalIsRecording() {
  return journalRecording;
}

// The next record, for `call`, for the caller to fill in; null when recording is off, or when
// the journal is full (the call is then counted as dropped). Recording costs one test when off.
VELTRANE_API JournalRecord* JournalAppend(JournaledCall call);
inline JournalRecord* JournalNew(JournaledCall call) {
  return JournalIsRecording() ? JournalAppend(call) : nullptr;
}
// `text` into a record's room, cut to fit; null shows as printf shows it.
VELTRANE_API void JournalCopyText(char* room, size_t size, const char* text);
// `channel` as the record keeps it: which one it is, never followed, and `label`, what its line
// shows of it (the engine's ChannelLabel).
VELTRANE_API void JournalCopyChannel(JournalChannel& kept, const Ozm_Channel* channel,
                                     const char* label);
// The records of calls with one argument or answer.
inline void JournalWithAnswer(JournaledCall call, bool answer) {
  if (JournalRecord* record = JournalNew(call)) record->answer = answer;
}
inline void JournalWithNumber(JournaledCall call, int number) {
  if (JournalRecord* record = JournalNew(call)) record->number = number;
}
inline void JournalWithText(JournaledCall call, const char* text) {
  if (JournalRecord* record = JournalNew(call))
    JournalCopyText(record->text, sizeof record->text, text);
}

VELTRANE_API int JournalRecordCount();
// The record at `index`, which must be below JournalRecordCount().
VELTRANE_API const JournalRecord& JournalRecordAt(int index);
// The first record of `call`, or -1; and how many there are.
VELTRANE_API int FindJournalRecord(JournaledCall call);
VELTRANE_API int CountJournalRecords(JournaledCall call);
// The record at `index` as its text line, made the first time it is asked for and kept until
// the journal is reset; "" for an index out of range.
VELTRANE_API const char* JournalLine(int index);
// Calls that arrived after the journal was full; cleared with the journal.
VELTRANE_API int JournalDroppedCount();
VELTRANE_API void JournalReset();

// Keeps the host's own calls out of the journal for the life of the object.
class JournalPause {
 public:
  JournalPause() : wasRecording(JournalIsRecording()) { JournalSetRecording(false); }
  ~JournalPause() { JournalSetRecording(wasRecording); }
  JournalPause(const JournalPause&) = delete;
  JournalPause& operator=(const JournalPause&) = delete;

 private:
  bool wasRecording;
};
