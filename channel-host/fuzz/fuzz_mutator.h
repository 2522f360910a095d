// A coverage-guided fuzzing's new sequences: one of the corpus changed step by step (steps
// inserted, deleted, repeated, swapped, moved to another instance; settings set to values the
// module's comparisons were seen with, a block's or a wide setting's bytes all at once; two
// sequences spliced).
#pragma once

#include "channel-host/fuzz/fuzz_corpus.h"
#include "channel-host/fuzz/fuzz_random.h"
#include "channel-host/fuzz/fuzz_steps.h"

// Into `sequence`, at most `stepLimit` steps; the corpus must not be empty.
void MutateFuzzSequence(FuzzRandom& random, const FuzzCorpus& corpus, const FuzzModuleFacts& facts,
                        int stepLimit, FuzzSequence& sequence);
