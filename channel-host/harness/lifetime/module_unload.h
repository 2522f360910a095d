// Unloading a module, as the host does once it is done with it: its static destructors and its
// process-detach code run then, and may do what a host cannot allow.
#pragma once

#include <stddef.h>

#include "channel-host/harness/isolation/process_isolation.h"
#include "veltrane/module_file/module_loader.h"

// Unloads `module` (its instances deleted) and tells what the unload left behind: a thread
// started and still running, or the host's state (host_state.h) changed. False, with that in
// `what`, when it left something. A crash while it unloads ends the process as any crash does,
// under Wine too, where the loader would swallow a fault in the module's DllMain; a hang is the
// caller's time limit's.
bool UnloadModuleWatched(ChannelModule* module, char* what, size_t whatSize);

// How a process that was unloading a module ended without its answer, as a failure says it: "the
// unload did not end within 10 s", "crashed while the module was unloaded: ...".
void DescribeUnloadEnding(const IsolatedOutcome& outcome, int timeoutSeconds, char* room,
                          size_t size);
