// Cuts a failing sequence down, while it still fails the same rule: the steps after the one that
// failed, then runs of steps and single steps, every step of one instance, then each value and
// damage made plain. The instances are then numbered in the order they first appear.
#pragma once

#include "fuzz_run.h"

// Runs a candidate, in a process of its own, into `outcome`.
typedef void (*FuzzTrial)(const FuzzSequence& candidate, void* context, FuzzOutcome& outcome);

// `sequence` and `outcome` become the shortest failing sequence found and its outcome; the
// number of candidates run.
int ShrinkFuzzSequence(FuzzSequence& sequence, FuzzOutcome& outcome, FuzzTrial trial,
                       void* context);
