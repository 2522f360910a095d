#pragma once

#include "veltrane/module_file/module_loader.h"

// The entry points, the type record, and every entry of the table of virtual operations that
// the host calls, on the stand-in's software-free path (no device needed).
void RunTableChecks(const ChannelModule& module);
