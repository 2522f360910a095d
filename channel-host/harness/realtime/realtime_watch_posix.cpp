#include "blocking_calls.h"
#include "realtime_watch.h"

RealTimeWatch::RealTimeWatch(const ChannelModule&) {
  WatchBlockingCalls(true);
}
RealTimeWatch::~RealTimeWatch() {
  WatchBlockingCalls(false);
}
const char* RealTimeWatch::FirstCall() const {
  return FirstBlockingCall();
}
