// Every watch's patches of a loaded module's imports, made before anything is counted.
#include "channel-host/harness/module_file/watched_imports.h"

#include "channel-host/harness/heap/module_heap.h"
#include "channel-host/harness/lifetime/thread_watch.h"
#include "channel-host/harness/realtime/realtime_watch.h"

void WatchLoadedModule(const ChannelModule& module) {
  GuardLoadedModule(module);
  RealTimeWatch::Prepare(module);
  ThreadStarts::Prepare(module);
}
