#include "standin_value.h"

#include "journal.h"

StandInValue::StandInValue(double initial) : value(initial) {
  JournalPause pause;
  SetChannelName("Value");
}

double StandInValue::GetValue() {
  JOURNAL("GetValue() -> %g", value);
  return value;
}
