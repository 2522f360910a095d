// The channel types the stand-in host library provides to modules, by GUID.
#include "channel-host/harness/channel_rules/known_types.h"

#include "host/direct_graphics.h"
#include "host/value_channel.h"

const char* KnownTypeName(const GUID& typeGuid) {
  if (SameGuid(typeGuid, DirectGraphicsTypeGuid)) return "DirectGraphics";
  if (SameGuid(typeGuid, ValueTypeGuid)) return "Value";
  return nullptr;
}

bool HostProvidesType(const GUID& typeGuid) {
  return KnownTypeName(typeGuid) != nullptr;
}
