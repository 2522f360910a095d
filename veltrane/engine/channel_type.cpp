// The host's ChannelType constructor: the record filled with the chosen byte, each one counted.
#include <string.h>

#include "host/channel_records.h"
#include "veltrane/engine/engine_control.h"
#include "veltrane/journal/journal.h"

namespace {
unsigned long constructions;
}

unsigned long ChannelTypeConstructions() {
  return constructions;
}

ChannelType::ChannelType() {
  ++constructions;
  memset(this, ChannelTypeFillByte(), sizeof(ChannelType));
  JournalNew(JournaledCall::ChannelType);
}
