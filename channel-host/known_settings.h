// Channel types whose settings the host knows beyond what every channel offers: their on/off
// settings, by the entries of their accessors in the table of virtual operations.
#pragma once

#include "../host/guid.h"

struct KnownSetting {
  const char* name;
  int setterEntry;  // the getter follows it
};

struct KnownChannelType {
  GUID typeGuid;
  int settingCount;
  KnownSetting settings[3];
};

// Null when the host knows no more of the type than of any channel.
const KnownChannelType* FindKnownChannelType(const GUID& typeGuid);
