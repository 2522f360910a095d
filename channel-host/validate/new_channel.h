// A check's instances, made through the module's InitDLL.
#pragma once

#include "channel-host/validate/validation_target.h"
#include "host/ozm_channel.h"

// A new channel from InitDLL; when InitDLL gives null instead, the check ends there with a
// failure that says so.
Ozm_Channel* NewChannel(ValidationTarget& target);

// Deletes it through its virtual destructor, in a host call of that name, so that the blocks its
// destructor takes are the module's.
void DeleteChannel(Ozm_Channel* channel);
