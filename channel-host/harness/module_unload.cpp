/*
 * Unloads a module between two readings of the running threads and the host's state, and returns
 * false with a description in `what` when a thread was left or the state changed.
 */
#include "module_unload.h"

#include "../../veltrane/format_text.h"
#include "host_state.h"
#include "thread_watch.h"

#if defined(_WIN32)
#include "../crash_guard.h"
#endif

bool UnloadModuleWatched(ChannelModule* module, char* what, size_t whatSize) {
  const int threadsBefore = RunningThreads();
  const HostState before = HostState::Now();
  {
#if defined(_WIN32)
    const FirstChanceCrashes faults;
#endif
    UnloadChannelModule(module);
  }
  const int threadsAfter = RunningThreads();
  char changed[192];
  // A negative first count skips the thread test. Threads are tested first, so when both tests
  // would fail, only the threads are reported.
  if (threadsBefore >= 0 && threadsAfter > threadsBefore) {
    const int left = threadsAfter - threadsBefore;
    FormatText(what, whatSize, "%d thread%s started while the module was unloaded, still running",
               left, left == 1 ? "" : "s");
  } else if (before.Differs(HostState::Now(), changed, sizeof changed)) {
    FormatText(what, whatSize, "unloading the module: %s", changed);
  } else {
    return true;
  }
  return false;
}
