// A save damaged as a load step says, for the host to load in its place.
#pragma once

#include "channel-host/fuzz/fuzz_steps.h"
#include "channel-host/harness/channel_rules/saved_channel.h"

// `file` damaged as `step` says, in `damaged`; false when the damage does not apply to it.
bool DamageSave(const FileBytes& file, const FuzzStep& step, FileBytes& damaged);
