// POSIX: the calls a pass must not make, seen through channel-host's own blocking functions.
#include "channel-host/harness/realtime/blocking_calls.h"
#include "channel-host/harness/realtime/realtime_watch.h"

void RealTimeWatch::Prepare(const ChannelModule&) {}  // the blocking functions are ours already

RealTimeWatch::RealTimeWatch(const ChannelModule&) {
  WatchBlockingCalls(true);
}
RealTimeWatch::~RealTimeWatch() {
  WatchBlockingCalls(false);
}
const char* RealTimeWatch::FirstCall() const {
  return FirstBlockingCall();
}
