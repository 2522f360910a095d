// Every watch's hold on a loaded module, set up at once: the heap's, the real-time watch's and
// the thread watch's patches of its imports (on Windows; natively they are channel-host's own
// functions already). Made once the module has loaded and before a check or a fuzz run counts
// anything, in memory outside the heap the rules count, so that nothing a watch takes is ever
// counted as the module's.
#pragma once

#include "veltrane/module_file/module_loader.h"

void WatchLoadedModule(const ChannelModule& module);
