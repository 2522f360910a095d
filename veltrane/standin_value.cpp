#include "standin_value.h"

#include "journal.h"

StandInValue::StandInValue(float initial) : value(initial) {
  JournalPause pause;
  SetChannelName("Value");
}

float StandInValue::GetValue() {
  JOURNAL("GetValue() -> %g", static_cast<double>(value));
  return value;
}
