// The host's journal: every host operation a channel calls, in order, with its arguments, and
// the calls on the host's own channels and device. Tests assert on it; channel-host prints it.
// Recording is off until a host program turns it on, and then costs no heap allocation.
#pragma once

#include "../host/export.h"
#include "../host/guid.h"
#include "guids.h"

VELTRANE_API void JournalSetRecording(bool recording);
VELTRANE_API extern bool journalRecording;
inline bool JournalIsRecording() {
  return journalRecording;
}
// printf-style; the line is kept only while recording. JOURNAL checks that before it evaluates
// the arguments, so that recording costs one test when it is off.
VELTRANE_API void JournalAdd(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
#define JOURNAL(...)                                   \
  do {                                                 \
    if (JournalIsRecording()) JournalAdd(__VA_ARGS__); \
  } while (false)
VELTRANE_API int JournalLineCount();
VELTRANE_API const char* JournalLine(int index);
// Lines that arrived after the journal was full; cleared with the journal.
VELTRANE_API int JournalDroppedCount();
VELTRANE_API void JournalReset();
// The first line that starts with `prefix`, or null; and how many lines do.
VELTRANE_API const char* FindJournalLine(const char* prefix);
VELTRANE_API int CountJournalLines(const char* prefix);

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
