// A coverage-guided fuzzing's new sequences: one of the corpus changed step by step (steps
// inserted, deleted, repeated, swapped, moved to another instance; settings set to values the
// module's comparisons were seen with, a block's or a wide setting's bytes all at once; two
// sequences spliced; an instance's last steps done again; the device kept throughout).
#pragma once

#include "channel-host/fuzz/fuzz_corpus.h"
#include "channel-host/fuzz/fuzz_random.h"
#include "channel-host/fuzz/fuzz_steps.h"

// Into `sequence`, at most `stepLimit` steps; the corpus must not be empty.
void MutateFuzzSequence(FuzzRandom& random, const FuzzCorpus& corpus, const FuzzModuleFacts& facts,
                        int stepLimit, FuzzSequence& sequence);

// The device and the service kept throughout `sequence`, its steps now and then cut short at any
// point, and at its end a pass in a new frame on each instance it names (at most `stepLimit`
// steps): an instance without either passes without reaching its code, so what a sequence built
// up on such an instance (an order of calls, settings) is tried where a pass sees it before a
// later step undoes it.
void KeepDeviceThroughout(FuzzRandom& random, int stepLimit, FuzzSequence& sequence);
