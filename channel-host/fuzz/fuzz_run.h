// One fuzz run, in the process made for it: a fresh engine and device, the sequence's steps
// one after another on the module, and after each the rules that every module holds.
#pragma once

#include <stdlib.h>

#include "channel-host/fuzz/fuzz_steps.h"
#include "channel-host/harness/module_file/channel_class.h"
#include "veltrane/module_file/module_loader.h"

// The module as a run uses it, loaded in the run's process.
struct FuzzTarget {
  ChannelModule module;
  ChannelClass type;  // its copy operations, as `facts` names them
  FuzzModuleFacts facts;
  // Whether the whole host state is compared after every step, as in a process of one run,
  // which names the step that changed it; otherwise, in a process of many runs, only its quick
  // part is, and the whole of it once every instance is deleted at the run's end.
  bool wholeStateEachStep;
};

// What the host learns of the module before its runs, in a process of its own: false, with why in
// `error`, when the module does not load or gives no instance to learn from.
bool LearnFuzzFacts(const char* path, FuzzModuleFacts& facts, char* error, size_t errorSize);

// The module loaded for a run, with the operations `facts` names; false, with why in `error`,
// when it does not load.
bool PrepareFuzzTarget(const char* path, const FuzzModuleFacts& facts, bool wholeStateEachStep,
                       FuzzTarget& target, char* error, size_t errorSize);

// Makes the device of a run's kind, before the run, and has the stand-in keep a device given
// back for the next of its kind: a process's runs then make each kind of device once, and what
// the process holds is the same before and after a run.
void MakeFuzzDevice(bool stencilBuffer);

// What a run found: the first rule broken, at which step, and what was seen there.
struct FuzzOutcome {
  bool failed;
  int step;      // the step that broke the rule; -1 when the run's process gave no answer
  int stepsRun;  // steps done, the failing one included
  // The host state was found changed at the run's end, not after the step that changed it.
  bool seenAtRunEnd;
  char rule[32];
  char observed[256];
};

// A run's trace: each step, and under it the host calls it made, as text.
struct FuzzTrace {
  FuzzTrace() = default;
  ~FuzzTrace() { free(text); }
  FuzzTrace(const FuzzTrace&) = delete;
  FuzzTrace& operator=(const FuzzTrace&) = delete;

  // Takes all the room a run's trace may have at once, so that the trace does not change what
  // the run's heap holds; what does not fit is dropped.
  void Reserve(size_t bytes);
  void Append(const char* bytes, size_t count);
  void Line(const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;

  char* text = nullptr;
  size_t size = 0;
  size_t room = 0;
  bool fixed = false;
};

// The most trace a run sends back.
inline constexpr size_t FuzzTraceRoom = 16UL << 20;

// Runs `sequence` on the target; with a `trace`, every step and the host calls it made go in it.
void RunFuzzSequence(FuzzTarget& target, const FuzzSequence& sequence, FuzzTrace* trace,
                     FuzzOutcome& outcome);
