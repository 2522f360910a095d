// What every check runs against: the module, loaded once, and the host's graphics service.
#pragma once

#include "veltrane/base/shown_text.h"
#include "veltrane/graphics/standin_direct_graphics.h"
#include "veltrane/module_file/module_loader.h"

struct ValidationTarget {
  const char* path;
  ChannelModule module;
  bool opened;                  // the loader took the file
  bool entryPointsFound;        // and it has both entry points
  char loadError[MessageRoom];  // why not, when it is not both
  // What the load did besides: threads it left running (-1 when they cannot be counted), how
  // often the host's ChannelType constructor ran meanwhile, and the host's state it changed.
  int threadsStartedAtLoad;
  unsigned long typesConstructedAtLoad;
  char stateChangedAtLoad[192];  // what of the host's state the load changed, or empty
  StandInDirectGraphics* graphics;
};

// Loads the module at `path` into `target` as the loader does, watching what the load does;
// false when it is no channel module (target.loadError says why).
bool LoadTargetModule(const char* path, ValidationTarget& target);
