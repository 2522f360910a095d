// The pass as the host runs it, against the clock of a frame: it calls nothing that writes,
// reads, opens, sleeps, waits or starts a thread.
#include "channel-host/harness/channel_rules/host_call.h"
#include "channel-host/harness/realtime/realtime_watch.h"
#include "channel-host/validate/check_functions.h"
#include "channel-host/validate/check_helpers.h"
#include "veltrane/base/format_text.h"
#include "veltrane/engine/engine_control.h"

namespace {

// A pass in each of many frames, watched for such calls; false with a failure naming the first
// function called and the frame.
bool PassesCallNothingBlocking(ValidationTarget& target, Ozm_Channel* channel, const char* when,
                               CheckResult& result) {
  ValueChildren children(channel);
  const char* called = nullptr;
  int frame = 0;
  {
    RealTimeWatch watch(target.module);
    for (; frame < ManyFrames && !called; ++frame) {
      BeginFrame();
      InPass call;
      channel->CallChannel();
      called = watch.FirstCall();
    }
  }
  if (!called) return true;
  char observed[128];
  FormatText(observed, sizeof observed, "the pass of frame %d%s called %s", frame, when, called);
  Fail(result, observed, "no I/O or blocking call in any frame");
  return false;
}

}  // namespace

void CheckPassRealTime(ValidationTarget& target, CheckResult& result) {
  PassesOfEachInstance(target, PassesCallNothingBlocking, result);
}
