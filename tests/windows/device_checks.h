#pragma once

#include "veltrane/module_file/module_loader.h"

// The clears on a real Direct3D 9 device: colour and channel order, depth, stencil, flags off and
// a missing child, read back from the device's own buffers.
void RunDeviceChecks(const ChannelModule& module);
