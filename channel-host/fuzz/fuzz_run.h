// One fuzz run, in the process made for it: a fresh engine and device, the sequence's steps
// one after another on the module, and after each the rules that every module holds.
#pragma once

#include <stdint.h>

#include "channel-host/fuzz/fuzz_steps.h"
#include "channel-host/fuzz/fuzz_target.h"
#include "channel-host/fuzz/fuzz_trace.h"

// What a run's process marks (MarkIsolatedProgress), so that an ending without an answer says
// where it came: in the steps; in an InitDLL that init-dll checks (one given no memory, and the
// next after it, which must give an instance); or as the module was unloaded after the steps.
inline constexpr unsigned FuzzInSteps = 0;
inline constexpr unsigned FuzzInInitDllCheck = 1;
inline constexpr unsigned FuzzUnloadingModule = 2;
// Where a run's process is, one of those, kept at the cost of a store: a crash marks it before
// it is reported (WatchIsolatedStep); a hang is told by a mark alone.
const unsigned* FuzzRunPlace();
void EnterFuzzRunPlace(unsigned place);

// What a run found: the first rule broken, at which step, and what was seen there.
struct FuzzOutcome {
  bool failed;
  // The step that broke the rule; -1 when the run's process gave no answer; the count of steps
  // when the rule broke as the module was unloaded after them (`atUnload`).
  int step;
  int stepsRun;  // steps done, the failing one included
  // The host state was found changed at the run's end, not after the step that changed it.
  bool seenAtRunEnd;
  bool atUnload;
  char rule[32];
  char observed[256];
};

// What a run showed the host step by step: each step's first Clear of the device and the bytes
// a save step gave, as a hash. The first Clear of step `kept` is kept whole, to name a difference.
struct FuzzShown {
  uint64_t steps[MaxFuzzSteps];
  int count = 0;
  int kept = -1;
  char clear[160] = "";
};

// Runs `sequence` on the target; with a `trace`, every step and the host calls it made go in it;
// with `shown`, what each step showed.
void RunFuzzSequence(FuzzTarget& target, const FuzzSequence& sequence, FuzzTrace* trace,
                     FuzzOutcome& outcome, FuzzShown* shown = nullptr);
