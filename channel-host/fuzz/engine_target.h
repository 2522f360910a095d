// What the fuzzing engines' target shares between its entry points and what its build gives it.
#pragma once

#include "channel-host/fuzz/fuzz_dictionary.h"
#include "channel-host/fuzz/fuzz_steps.h"

// The module's file name, beside the target's: defined by the target's build.
extern const char ChannelFuzzModuleFile[];

// The module's facts, once LLVMFuzzerInitialize has learned them.
const FuzzModuleFacts& ChannelFuzzFacts();
// The module's own constants, which the mutator draws setting values from.
const FuzzDictionary& ChannelFuzzDictionary();
