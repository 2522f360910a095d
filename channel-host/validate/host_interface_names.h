// The names the host's interface exports, sorted: read at build time from the host library that
// modules link against, which exports what the headers mark HOST_INTERFACE and nothing else.
#pragma once

#include <string.h>

extern const char* const HostInterfaceNames[];
extern const int HostInterfaceNameCount;

inline bool IsHostInterfaceName(const char* name) {
  for (int i = 0; i < HostInterfaceNameCount; ++i) {
    if (!strcmp(HostInterfaceNames[i], name)) return true;
  }
  return false;
}
