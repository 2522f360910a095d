// The stand-in host's Value channel: one number that host programs set.
#include "veltrane/engine/standin_value.h"

#include "veltrane/journal/journal.h"

StandInValue::StandInValue(double initial) : value(initial) {
  JournalPause pause;
  SetChannelName("Value");
}

double StandInValue::GetValue() {
  if (JournalRecord* record = JournalNew(JournaledCall::GetValue)) record->value = value;
  return value;
}
