#include "fuzz_shrink.h"

#include <string.h>

namespace {

// Enough for a few hundred steps to come down to a handful, and an end when each candidate
// takes its whole time limit.
const int MaxTrials = 400;

// Where a crash happened, as its description gives it: "(module.so+0x24bb)"; null when it says
// no place.
const char* CrashPlace(const char* observed, size_t* length) {
  const char* at = strstr(observed, " at 0x");
  const char* open = at ? strchr(at, '(') : nullptr;
  const char* close = open ? strchr(open, ')') : nullptr;
  if (!close) return nullptr;
  *length = static_cast<size_t>(close - open);
  return open;
}

// A candidate fails the same way when a crash it ends with is in the same place.
bool SamePlace(const char* tried, const char* first) {
  size_t triedLength = 0, firstLength = 0;
  const char* triedPlace = CrashPlace(tried, &triedLength);
  const char* firstPlace = CrashPlace(first, &firstLength);
  return !triedPlace || !firstPlace ||
         (triedLength == firstLength && !strncmp(triedPlace, firstPlace, firstLength));
}

class Shrinker {
 public:
  Shrinker(FuzzSequence& sequence, FuzzOutcome& outcome, FuzzTrial trial, void* context)
      : sequence(sequence), outcome(outcome), trial(trial), context(context) {}
  Shrinker(const Shrinker&) = delete;
  Shrinker& operator=(const Shrinker&) = delete;

  int Shrink() {
    if (outcome.step >= 0) sequence.count = outcome.step + 1;
    ShortestFailingPrefix();
    for (bool progress = true; progress && trials < MaxTrials;) {
      progress = DropRuns();
      progress |= DropInstances();
      progress |= MergeInstances();
      progress |= Simplify();
    }
    NumberInstancesInOrder();
    return trials;
  }

 private:
  // Runs `candidate`; when it fails the same rule it becomes the sequence, cut after the step
  // that failed.
  bool Try(const FuzzSequence& attempt) {
    if (trials >= MaxTrials || attempt.count == 0) return false;
    ++trials;
    FuzzOutcome tried;
    trial(attempt, context, tried);
    if (!tried.failed || strcmp(tried.rule, outcome.rule) != 0 ||
        !SamePlace(tried.observed, outcome.observed)) {
      return false;
    }
    sequence = attempt;
    if (tried.step >= 0 && tried.step + 1 < sequence.count) sequence.count = tried.step + 1;
    outcome = tried;
    return true;
  }

  // A crash or a hang names no step: the shortest prefix that still fails, by halving.
  void ShortestFailingPrefix() {
    if (outcome.step >= 0) return;
    int low = 1;
    while (low < sequence.count) {
      candidate = sequence;
      candidate.count = (low + sequence.count) / 2;
      if (!Try(candidate)) low = candidate.count + 1;
      if (trials >= MaxTrials) return;
    }
  }

  bool Without(int from, int count) {
    candidate = sequence;
    memmove(candidate.steps + from, candidate.steps + from + count,
            sizeof(FuzzStep) * static_cast<size_t>(candidate.count - from - count));
    candidate.count -= count;
    return Try(candidate);
  }

  bool DropRuns() {
    bool progress = false;
    for (int run = sequence.count / 2; run >= 1; run /= 2) {
      for (int from = 0; from + run <= sequence.count;) {
        if (Without(from, run)) {
          progress = true;
        } else {
          from += run;
        }
      }
    }
    return progress;
  }

  bool DropInstances() {
    bool progress = false;
    for (int instance = 0; instance < MaxFuzzInstances; ++instance) {
      candidate = sequence;
      candidate.count = 0;
      for (int i = 0; i < sequence.count; ++i) {
        const FuzzStep& step = sequence.steps[i];
        const bool copying = step.operation == OpCopy || step.operation == OpAssign;
        const bool onIt = OnInstance(step) && step.instance == instance;
        if (!onIt && !(copying && step.source == instance)) {
          candidate.steps[candidate.count++] = step;
        }
      }
      if (candidate.count < sequence.count) progress |= Try(candidate);
    }
    return progress;
  }

  // Every step on instance `from` made on instance `into` instead, which then is not made twice.
  bool MergeInstances() {
    bool progress = false;
    for (int from = 1; from < MaxFuzzInstances; ++from) {
      for (int into = 0; into < from; ++into) {
        candidate = sequence;
        candidate.count = 0;
        bool made = false;
        for (int i = 0; i < sequence.count; ++i) {
          FuzzStep step = sequence.steps[i];
          const bool copying = step.operation == OpCopy || step.operation == OpAssign;
          if (OnInstance(step) && step.instance == from) step.instance = static_cast<uint8_t>(into);
          if (copying && step.source == from) step.source = static_cast<uint8_t>(into);
          if (step.operation == OpInitDll && step.instance == into) {
            if (made) continue;
            made = true;
          }
          candidate.steps[candidate.count++] = step;
        }
        if (candidate.count < sequence.count) progress |= Try(candidate);
      }
    }
    return progress;
  }

  // Each value as 0, each damage as none, each place a damage falls at as the first.
  bool Simplify() {
    bool progress = false;
    for (int i = 0; i < sequence.count; ++i) {
      FuzzStep& step = sequence.steps[i];
      const bool connect = step.operation == OpConnect, load = step.operation == OpLoad;
      if ((!connect && !load) || (step.value == 0 && step.at == 0)) continue;
      candidate = sequence;
      candidate.steps[i].value = 0;
      candidate.steps[i].at = 0;
      if (Try(candidate)) {
        progress = true;
      } else if (load && step.at != 0) {
        candidate = sequence;
        candidate.steps[i].at = 0;
        progress |= Try(candidate);
      }
    }
    return progress;
  }

  static bool OnInstance(const FuzzStep& step) {
    return step.operation != OpDevice && step.operation != OpService;
  }

  // Instance numbers are the host's own bookkeeping: renumbering changes no call.
  void NumberInstancesInOrder() {
    int number[MaxFuzzInstances];
    for (int& n : number) n = -1;
    int next = 0;
    for (int i = 0; i < sequence.count; ++i) {
      FuzzStep& step = sequence.steps[i];
      if (!OnInstance(step)) continue;
      if (number[step.instance] < 0) number[step.instance] = next++;
      if (step.operation == OpCopy || step.operation == OpAssign) {
        if (number[step.source] < 0) number[step.source] = next++;
      }
    }
    for (int i = 0; i < sequence.count; ++i) {
      FuzzStep& step = sequence.steps[i];
      if (!OnInstance(step)) continue;
      step.instance = static_cast<uint8_t>(number[step.instance]);
      if (step.operation == OpCopy || step.operation == OpAssign) {
        step.source = static_cast<uint8_t>(number[step.source]);
      }
    }
  }

  FuzzSequence& sequence;
  FuzzOutcome& outcome;
  FuzzTrial trial;
  void* context;
  FuzzSequence candidate;
  int trials = 0;
};

}  // namespace

int ShrinkFuzzSequence(FuzzSequence& sequence, FuzzOutcome& outcome, FuzzTrial trial,
                       void* context) {
  Shrinker shrinker(sequence, outcome, trial, context);
  return shrinker.Shrink();
}
