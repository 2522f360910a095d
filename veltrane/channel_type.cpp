/*
 * Fills a new ChannelType with the engine's chosen byte and journals it.
 */
#include <string.h>

#include "../host/channel_records.h"
#include "engine_control.h"
#include "journal.h"

ChannelType::ChannelType() {
  memset(this, ChannelTypeFillByte(), sizeof(ChannelType));
  JOURNAL("ChannelType()");
}
