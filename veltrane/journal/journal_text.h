// A journal record as its text line, the same on every platform.
#pragma once

#include <stddef.h>

#include "veltrane/journal/journal_record.h"

// A line's room: longer lines are cut, at a whole UTF-8 character.
inline constexpr int JournalLineSize = 160;

void FormatJournalRecord(const JournalRecord& record, char* room, size_t size);
