// Unloading a module as the host does, and what the unload left: a thread, or changed host state.
#include "channel-host/harness/lifetime/module_unload.h"

#include <stdlib.h>
#include <string.h>

#include "channel-host/harness/channel_rules/host_call.h"
#include "channel-host/harness/host_state/host_state.h"
#include "channel-host/harness/lifetime/thread_watch.h"
#include "veltrane/base/format_text.h"

#if defined(_WIN32)
#include "channel-host/harness/isolation/crash_report.h"
#endif

namespace {

// The threads running at one moment, by identifier: a thread that ends meanwhile (the graphics
// driver's, once its device is gone) does not hide one that began.
class ThreadSet {
 public:
  ThreadSet() {
    for (int room = 64;; room *= 2) {
      ids = static_cast<unsigned long*>(malloc(sizeof *ids * static_cast<size_t>(room)));
      count = ids ? ListThreads(ids, room) : -1;
      if (count <= room) return;
      free(ids);
    }
  }
  ~ThreadSet() { free(ids); }
  ThreadSet(const ThreadSet&) = delete;
  ThreadSet& operator=(const ThreadSet&) = delete;

  // How many of the threads in `later` are not here; 0 when either could not be listed.
  int NewIn(const ThreadSet& later) const {
    if (count < 0 || later.count < 0) return 0;
    int added = 0;
    for (int i = 0; i < later.count; ++i) {
      bool known = false;
      for (int j = 0; j < count && !known; ++j) known = ids[j] == later.ids[i];
      added += !known;
    }
    return added;
  }

 private:
  unsigned long* ids = nullptr;
  int count = -1;
};

}  // namespace

bool UnloadModuleWatched(ChannelModule* module, char* what, size_t whatSize) {
  const ThreadSet threadsBefore;
  const HostState before = HostState::Now();
  {
#if defined(_WIN32)
    const FirstChanceCrashes faults;
#endif
    InHostCall call("the module's unload");
    UnloadChannelModule(module);
  }
  const ThreadSet threadsAfter;
  const int left = threadsBefore.NewIn(threadsAfter);
  char changed[192];
  if (left > 0) {
    FormatText(what, whatSize, "%d thread%s started while the module was unloaded, still running",
               left, left == 1 ? "" : "s");
  } else if (before.Differs(HostState::Now(), changed, sizeof changed)) {
    FormatText(what, whatSize, "unloading the module: %s", changed);
  } else {
    return true;
  }
  return false;
}

void DescribeUnloadEnding(const IsolatedOutcome& outcome, int timeoutSeconds, char* room,
                          size_t size) {
  if (outcome.ending == IsolatedTimedOut) {
    FormatText(room, size, "the unload did not end within %d s", timeoutSeconds);
    return;
  }
  const char* crashed = "crashed: ";
  const bool crash = strncmp(outcome.reason, crashed, strlen(crashed)) == 0;
  FormatText(room, size, "%swhile the module was unloaded: %s", crash ? "crashed " : "",
             crash ? outcome.reason + strlen(crashed) : outcome.reason);
}
