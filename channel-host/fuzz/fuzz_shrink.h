// Cuts a failing sequence down, while it still fails the same rule: the steps after the one that
// failed, the steps of one instance or two instances made one, runs of steps and single steps,
// then each value and damage made plain and each pass put in a new frame. The instances are then
// numbered in the order they first appear. Candidates run side by side, and the first one in order
// that still fails is kept, so the result does not depend on how many run at once.
#pragma once

#include "channel-host/fuzz/fuzz_run.h"

// Runs `count` candidates, each in a process of its own, into `outcomes`.
typedef void (*FuzzTrial)(const FuzzSequence* candidates, int count, void* context,
                          FuzzOutcome* outcomes);

struct FuzzTrials {
  FuzzTrial run;
  void* context;
  int jobs;  // candidates at a time
};

// The step of a failure whose process named none (a crash, a hang): the end of the shortest
// prefix of `sequence` that fails the same way. Sets `outcome.step`; the number of candidates run.
int FindFailingStep(const FuzzSequence& sequence, FuzzOutcome& outcome, const FuzzTrials& trials);

// `sequence` and `outcome` become the shortest failing sequence found and its outcome; the
// number of candidates run.
int ShrinkFuzzSequence(FuzzSequence& sequence, FuzzOutcome& outcome, const FuzzTrials& trials);
