// The rules a fuzz run checks after its steps, on the journal of the calls a step made and on
// what the step left: each says whether it was broken and, in `fault`, which and how.
#pragma once

#include <stddef.h>

#include "channel-host/harness/channel_rules/channel_likeness.h"
#include "channel-host/harness/channel_rules/saved_channel.h"
#include "channel-host/harness/host_state/host_state.h"
#include "host/guid.h"
#include "host/ozm_channel.h"
#include "veltrane/engine/ozm_list.h"

struct FuzzFault {
  const char* rule;
  char observed[256];
};

// After InitDLL (`afterStarved`: the first since one was given no memory): an instance, and no
// more messages than failed lookups.
bool BrokeInitDll(const Ozm_Channel* made, bool afterStarved, FuzzFault& fault);

// After a copy construction or an assignment, named by `what`: the copy rule.
bool BrokeCopies(const char* what, Ozm_Channel* made, const GUID& typeGuid,
                 const ChannelLikeness& source, FuzzFault& fault);

// What one pass did, beside the calls the journal holds.
struct PassSeen {
  size_t allocations;        // the module's heap allocations during it
  const char* blockingCall;  // the first blocking call it made, or null
  bool deviceAvailable;
  bool stencilBuffer;
};
bool BrokePass(const PassSeen& pass, FuzzFault& fault);

// After a load of the last save, intact or damaged: an intact save loads. Then, when it has, the
// channel saves again (`failure` says why it could not, null when it could), and an intact save
// comes back as it was.
bool BrokeLoad(bool intact, bool loaded, bool accepted, FuzzFault& fault);
bool BrokeResave(bool intact, const char* failure, const FileBytes& again, const FileBytes& saved,
                 FuzzFault& fault);

// After every step: the host state `before` as `after` found it, a lookup the dependencies do not
// declare, a read of a child slot not declared.
bool BrokeHostState(const HostState& before, const HostState& after, const char* seenWhen,
                    FuzzFault& fault);
bool BrokeDeclarations(const Ozm_List& dependencies, int declaredSlots, FuzzFault& fault);

// At the run's end, once every instance was deleted: the module's heap as it was at the start.
bool BrokeFreesOnDelete(long heapBefore, long heapAfter, unsigned long allocationsBefore,
                        FuzzFault& fault);
