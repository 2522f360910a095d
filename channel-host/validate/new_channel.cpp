// A new instance for a check, or the check's end when InitDLL gives none; and its deletion.
#include "channel-host/validate/new_channel.h"

#include "channel-host/harness/channel_rules/host_call.h"
#include "channel-host/validate/check_isolation.h"
#include "channel-host/validate/check_result.h"
#include "veltrane/base/format_text.h"

Ozm_Channel* NewChannel(ValidationTarget& target) {
  static int calls = 0;
  ++calls;
  Ozm_Channel* channel = nullptr;
  {
    InHostCall call("InitDLL");
    channel = target.module.initDll();
  }
  if (!channel) {
    CheckResult result;
    char observed[64];
    FormatText(observed, sizeof observed, "InitDLL gave null on its call %d in this check", calls);
    Fail(result, observed, "a new channel on every call");
    EndCheck(result);
  }
  return channel;
}

void DeleteChannel(Ozm_Channel* channel) {
  InHostCall call("the deleting destructor");
  delete channel;
}
