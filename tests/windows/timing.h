#pragma once

#include "veltrane/module_file/module_loader.h"

// M frames of the module's CallChannel on a real device against M of its floor (the same host
// calls made directly) and M of the same Clear alone, alternating in batches; prints the times
// and the ratios. 0, or 1 without a device.
int RunTiming(const ChannelModule& module, int frames);
