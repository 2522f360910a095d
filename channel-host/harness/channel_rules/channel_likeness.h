// What a copy must keep of its source, as the host sees a channel: its name, the child slots it
// declared and every byte it saves. Assigning a channel to itself must keep all of it too.
#pragma once

#include <stddef.h>

#include "channel-host/harness/channel_rules/saved_channel.h"
#include "host/guid.h"
#include "host/ozm_channel.h"

struct ChannelLikeness {
  char name[80] = "";
  int slotCount = 0;
  FileBytes slots;  // each declared slot's record, as the host reads it
  FileBytes saved;  // empty when the channel could not save
};

// `channel` as the host sees it now; saves it once, as a channel of type `typeGuid`.
void SeeChannel(Ozm_Channel* channel, const GUID& typeGuid, ChannelLikeness& seen);

// Whether `made` differs from `expected`; `what` then says how, to follow the name of the
// operation that made it: "saves block "SMPL" otherwise than its source".
bool LikenessDiffers(const ChannelLikeness& expected, const ChannelLikeness& made, char* what,
                     size_t whatSize);

// Whether `a` and `b` differ; `what` then names the first block of `a` that `b` does not hold the
// same, or the saved bytes as a whole when every block matches.
bool SavedDifference(const FileBytes& a, const FileBytes& b, char* what, size_t whatSize);
