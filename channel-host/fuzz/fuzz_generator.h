// Makes a run's sequence from its seed: the same seed and module facts give the same steps on
// every platform.
#pragma once

#include "channel-host/fuzz/fuzz_dictionary.h"
#include "channel-host/fuzz/fuzz_steps.h"

// With a `dictionary` of one-byte values, half the setting steps become a setting step for each
// one-byte setting of the instance, most of them set to a value of the dictionary: a pass that
// tests several settings against the module's constants then sees them together.
void GenerateFuzzSequence(uint64_t seed, int stepCount, const FuzzModuleFacts& facts,
                          FuzzSequence& sequence, const FuzzDictionary* dictionary = nullptr);
