// The host call into the module under way now, to name in what its heap faults happened.
#include "channel-host/harness/channel_rules/host_call.h"

#include "veltrane/base/format_text.h"
#include "veltrane/engine/engine_control.h"

namespace {
HostCall current;
}

InHostCall::InHostCall(const char* name, unsigned long frame) : outer(current) {
  current.name = name;
  current.frame = frame;
}
InHostCall::~InHostCall() {
  current = outer;
}

InPass::InPass() : InHostCall("the pass", RenderCount()) {}

HostCall CurrentHostCall() {
  return current;
}

void DescribeHostCall(const HostCall& call, char* room, size_t size) {
  if (!call.name) {
    FormatText(room, size, "a call into the module");
  } else if (call.frame) {
    FormatText(room, size, "%s of frame %lu", call.name, call.frame);
  } else {
    FormatText(room, size, "%s", call.name);
  }
}
