// For isolated work of many quick steps (run's frames, under IsolationLimits::timeoutPerStep):
// the work notes each step in memory, at the cost of a store, and a thread of its own marks the
// latest (MarkIsolatedProgress) every few milliseconds when it has changed. A mark per step
// would cost a write each, which under Wine takes longer than a frame; this way a step that
// hangs is still the one marked, a few milliseconds after it began, and a crash or an early end
// marks the step it came in before it is reported (WatchIsolatedStep).
#pragma once

#include "channel-host/harness/isolation/process_isolation.h"

class StepMarker {
 public:
  // Marks `first` at once.
  explicit StepMarker(unsigned first);
  // Stops the thread, so that what the work sends after it (its result) is the last.
  ~StepMarker();
  StepMarker(const StepMarker&) = delete;
  StepMarker& operator=(const StepMarker&) = delete;

  // `markNow` marks it at once as well, as the work does for the first of a kind of step: what
  // ends the process without a report (an _exit, a sanitizer) may come before the thread looks.
  // Without a thread (none could be started) each step is marked as it comes.
  void Note(unsigned step, bool markNow) {
    __atomic_store_n(&latest, step, __ATOMIC_RELAXED);
    if (markNow || !thread) MarkIsolatedProgress(step);
  }

  // The thread's loop, until the marker stops: marks the latest step whenever it changed.
  static void* Run(void* marker);

 private:
  const unsigned first;  // marked by the constructor, before the thread starts
  unsigned latest;
  bool stopping = false;
  void* thread = nullptr;
};
