// Channel types the host knows beyond what every channel offers: their on/off settings, by the
// entries of their accessors, and their exported copy operations.
#pragma once

#include "../host/guid.h"
#include "../veltrane/guids.h"

struct KnownSetting {
  const char* name;
  int setterEntry;  // the getter follows it
};

struct KnownChannelType {
  GUID typeGuid;
  const char* name;
  unsigned long objectSize;
  const char* copyConstructorSymbol;
  const char* copyAssignmentSymbol;
  int settingCount;
  KnownSetting settings[3];
};

// Null when the host knows no more of the type than of any channel.
const KnownChannelType* FindKnownChannelType(const GUID& typeGuid);

// "DirectGraphics", "Value", "ClearScreen", or null for a type the stand-in host does not know.
const char* KnownTypeName(const GUID& typeGuid);
// Whether the stand-in host can satisfy a dependency on the type.
bool HostProvidesType(const GUID& typeGuid);
