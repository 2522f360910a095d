// The engine object that every channel reaches through its `engine` pointer.
#pragma once

#include "host/export.h"
#include "host/guid.h"

class Ozm_Channel;

// Writes one plain text line to the host's debug output.
class HOST_INTERFACE ShowDebugMessage {
 public:
  void operator()(const char* text);
};

class HOST_INTERFACE Engine {
 public:
  // The channel shared under this type GUID, or null. The engine keeps it alive; callers never
  // release it. `option` is 0.
  virtual Ozm_Channel* GetSharedChannel(GUID typeGuid, int option);

  ShowDebugMessage showDebugMessage;
};
