// The rule every copy construction and assignment of a channel holds: it looks nothing up and
// shows nothing, and what it made keeps its source's name, child slots and saved bytes.
#pragma once

#include <stddef.h>

#include "channel-host/harness/channel_rules/channel_likeness.h"
#include "host/guid.h"
#include "host/ozm_channel.h"

struct CopyFault {
  char observed[256];    // "copy construction made a lookup: ..."
  const char* expected;  // what the rule wants in its place
};

// Whether `made`, just made by `what` from a source seen as `source`, with the journal holding
// the calls the operation made, breaks the rule; `fault` then says how. `made` is seen as a
// channel of type `typeGuid` outside the journal.
bool BreaksCopyRule(const char* what, Ozm_Channel* made, const GUID& typeGuid,
                    const ChannelLikeness& source, CopyFault& fault);
