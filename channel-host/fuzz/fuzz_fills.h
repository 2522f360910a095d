// A fuzz run with memory read before it was written in view: the sequence run again with fresh
// heap blocks filled otherwise, and once more as first, and what each step showed compared.
#pragma once

#include "channel-host/fuzz/fuzz_run.h"

// Runs `sequence` as RunFuzzSequence does; when it held, runs it with the other fill and with the
// first again. A step that showed the host other Clears or saved other bytes under the other
// fill, where both runs of the first fill agree, fails `reads-written-memory`; so does a rule
// broken under the other fill alone.
void RunFuzzSequenceComparingFills(FuzzTarget& target, const FuzzSequence& sequence,
                                   FuzzTrace* trace, FuzzOutcome& outcome);
