// Makes a run's sequence from its seed: the same seed and module facts give the same steps on
// every platform.
#pragma once

#include "channel-host/fuzz/fuzz_steps.h"

void GenerateFuzzSequence(uint64_t seed, int stepCount, const FuzzModuleFacts& facts,
                          FuzzSequence& sequence);
