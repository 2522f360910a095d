// A failing sequence cut down to the shortest one that still fails the same rule.
#include "channel-host/fuzz/fuzz_shrink.h"

#include <string.h>

#include "channel-host/fuzz/setting_value.h"
#include "channel-host/harness/isolation/interrupts.h"

namespace {

// Enough for a few hundred steps to come down to a handful, and an end when each candidate
// takes its whole time limit.
const int MaxTrials = 1000;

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

// A candidate fails the same way when it breaks the same rule, and a crash is in the same place.
bool SameFailure(const FuzzOutcome& tried, const FuzzOutcome& first) {
  if (!tried.failed || strcmp(tried.rule, first.rule) != 0) return false;
  size_t triedLength = 0, firstLength = 0;
  const char* triedPlace = CrashPlace(tried.observed, &triedLength);
  const char* firstPlace = CrashPlace(first.observed, &firstLength);
  return !triedPlace || !firstPlace ||
         (triedLength == firstLength && !strncmp(triedPlace, firstPlace, firstLength));
}

bool OnInstance(const FuzzStep& step) {
  return step.operation != OpDevice && step.operation != OpService;
}

bool Copying(const FuzzStep& step) {
  return step.operation == OpCopy || step.operation == OpAssign;
}

class Shrinker {
 public:
  Shrinker(FuzzSequence& sequence, FuzzOutcome& outcome, const FuzzTrials& trials)
      : sequence(sequence),
        outcome(outcome),
        trials(trials),
        jobs(trials.jobs < 1 ? 1 : trials.jobs),
        candidates(new FuzzSequence[jobs]),
        outcomes(new FuzzOutcome[jobs]) {}
  ~Shrinker() {
    delete[] candidates;
    delete[] outcomes;
  }
  Shrinker(const Shrinker&) = delete;
  Shrinker& operator=(const Shrinker&) = delete;

  int FindStep() {
    int low = 1, high = sequence.count;  // the prefix of `high` steps fails
    while (low < high && trialsRun < MaxTrials) {
      const int span = high - low;
      const int count = span < jobs ? span : jobs;
      for (int i = 0; i < count; ++i) {
        candidates[i] = sequence;
        candidates[i].count = low + static_cast<int>(static_cast<long>(span) * i / count);
      }
      const int first = RunCandidates(count);
      if (first >= 0) {
        high = candidates[first].count;
        low = first ? candidates[first - 1].count + 1 : low;
      } else {
        low = candidates[count - 1].count + 1;
      }
    }
    outcome.step = high - 1;
    outcome.stepsRun = high;
    return trialsRun;
  }

  int Shrink() {
    CutAfterFailure();
    for (bool progress = true; progress && trialsRun < MaxTrials;) {
      // Whole instances first: few candidates that take many steps at once.
      progress = Edit(&Shrinker::DropInstance, MaxFuzzInstances);
      progress |= Edit(&Shrinker::MergeInstances, MaxFuzzInstances * MaxFuzzInstances);
      progress |= DropRuns();
      progress |= Edit(&Shrinker::Simplify, sequence.count * 2);
      progress |= Edit(&Shrinker::ZeroSettingByte, sequence.count * MaxSettingValueBytes);
    }
    NumberInstancesInOrder();
    return trialsRun;
  }

 private:
  // Runs candidates[0..count); the first that fails the same way, or -1. After an interrupt
  // none runs, and what is kept so far is the result.
  int RunCandidates(int count) {
    if (count > MaxTrials - trialsRun) count = MaxTrials - trialsRun;
    if (count <= 0 || Interrupted()) return -1;
    trialsRun += count;
    trials.run(candidates, count, trials.context, outcomes);
    for (int i = 0; i < count; ++i) {
      if (SameFailure(outcomes[i], outcome)) return i;
    }
    return -1;
  }

  // Runs candidates[0..count); the first that fails the same way becomes the sequence, cut after
  // the step that failed. Which one that was, or -1.
  int TakeFirstFailing(int count) {
    const int first = RunCandidates(count);
    if (first < 0) return -1;
    sequence = candidates[first];
    outcome = outcomes[first];
    CutAfterFailure();
    return first;
  }

  // The steps after the one that failed change nothing the failure shows.
  void CutAfterFailure() {
    if (outcome.step >= 0 && outcome.step + 1 < sequence.count) sequence.count = outcome.step + 1;
  }

  bool DropRuns() {
    bool progress = false;
    for (int run = sequence.count / 2; run >= 1; run /= 2) {
      for (int from = 0; from + run <= sequence.count && trialsRun < MaxTrials;) {
        int count = 0;
        for (int start = from; count < jobs && start + run <= sequence.count; start += run) {
          FuzzSequence& candidate = candidates[count++];
          candidate = sequence;
          memmove(candidate.steps + start, candidate.steps + start + run,
                  sizeof(FuzzStep) * static_cast<size_t>(candidate.count - start - run));
          candidate.count -= run;
        }
        const int first = TakeFirstFailing(count);
        if (first >= 0) {
          from += first * run;
          progress = true;
        } else {
          from += count * run;
        }
      }
    }
    return progress;
  }

  // Makes edit `index` of one kind into `candidate`; false when it changes nothing.
  typedef bool (Shrinker::*EditMaker)(int index, FuzzSequence& candidate);

  // Tries every edit of one kind, a batch at a time, keeping the first that still fails.
  bool Edit(EditMaker make, int edits) {
    bool progress = false;
    for (int index = 0; index < edits && trialsRun < MaxTrials;) {
      int count = 0;
      int indexes[256];
      while (count < jobs && count < 256 && index < edits) {
        if ((this->*make)(index, candidates[count])) indexes[count++] = index;
        ++index;
      }
      const int first = TakeFirstFailing(count);
      if (first >= 0) {
        index = indexes[first] + 1;
        progress = true;
      }
    }
    return progress;
  }

  // Every step on one instance left out.
  bool DropInstance(int instance, FuzzSequence& candidate) {
    candidate = sequence;
    candidate.count = 0;
    for (int i = 0; i < sequence.count; ++i) {
      const FuzzStep& step = sequence.steps[i];
      const bool onIt = OnInstance(step) && step.instance == instance;
      if (!onIt && !(Copying(step) && step.source == instance)) {
        candidate.steps[candidate.count++] = step;
      }
    }
    return candidate.count < sequence.count;
  }

  // Every step on instance `from` made on instance `into` instead, which then is not made twice.
  bool MergeInstances(int index, FuzzSequence& candidate) {
    const int from = index / MaxFuzzInstances, into = index % MaxFuzzInstances;
    if (into >= from) return false;
    candidate = sequence;
    candidate.count = 0;
    bool made = false;
    for (int i = 0; i < sequence.count; ++i) {
      FuzzStep step = sequence.steps[i];
      if (OnInstance(step) && step.instance == from) step.instance = static_cast<uint8_t>(into);
      if (Copying(step) && step.source == from) step.source = static_cast<uint8_t>(into);
      if (step.operation == OpInitDll && step.instance == into) {
        if (made) continue;
        made = true;
      }
      candidate.steps[candidate.count++] = step;
    }
    return candidate.count < sequence.count;
  }

  // Edit 2k: step k's value as 0 and its damage as none, falling at the start, or its pass in a
  // new frame, as a host renders; 2k+1: only where its damage falls.
  bool Simplify(int index, FuzzSequence& candidate) {
    const int at = index / 2;
    if (at >= sequence.count) return false;
    const FuzzStep& step = sequence.steps[at];
    const bool connect = step.operation == OpConnect, load = step.operation == OpLoad;
    const bool pass = step.operation == OpPass;
    if (!connect && !load && !pass) return false;
    candidate = sequence;
    FuzzStep& plain = candidate.steps[at];
    if (pass) {
      if (index % 2 != 0 || step.flag) return false;
      plain.flag = 1;
      return true;
    }
    if (index % 2 == 0) {
      if (step.value == 0 && step.at == 0) return false;
      plain.value = 0;
    } else if (!load || step.at == 0 || step.value == 0) {
      return false;
    }
    plain.at = 0;
    return true;
  }

  // Edit 4k+b: byte b of step k's setting value made 0, where the value is wider than a byte,
  // so that what is left is the bytes the failure needs.
  bool ZeroSettingByte(int index, FuzzSequence& candidate) {
    const int at = index / MaxSettingValueBytes, byte = index % MaxSettingValueBytes;
    if (at >= sequence.count || sequence.steps[at].operation != OpSetting) return false;
    const FuzzStep& step = sequence.steps[at];
    const int width = SettingValueWidth(step);
    const uint32_t value = SettingValue(step);
    if (width == 1 || byte >= width || ((value >> (8 * byte)) & 0xFF) == 0) return false;
    candidate = sequence;
    SetSettingValue(candidate.steps[at], value & ~(0xFFu << (8 * byte)), width,
                    static_cast<unsigned long>(width));
    return true;
  }

  // Instance numbers are the host's own bookkeeping: renumbering changes no call.
  void NumberInstancesInOrder() {
    int number[MaxFuzzInstances];
    for (int& n : number) n = -1;
    int next = 0;
    for (int i = 0; i < sequence.count; ++i) {
      FuzzStep& step = sequence.steps[i];
      if (OnInstance(step) && number[step.instance] < 0) number[step.instance] = next++;
      if (Copying(step) && number[step.source] < 0) number[step.source] = next++;
    }
    for (int i = 0; i < sequence.count; ++i) {
      FuzzStep& step = sequence.steps[i];
      if (OnInstance(step)) step.instance = static_cast<uint8_t>(number[step.instance]);
      if (Copying(step)) step.source = static_cast<uint8_t>(number[step.source]);
    }
  }

  FuzzSequence& sequence;
  FuzzOutcome& outcome;
  FuzzTrials trials;
  int jobs;
  FuzzSequence* candidates;  // too large for the stack
  FuzzOutcome* outcomes;
  int trialsRun = 0;
};

}  // namespace

int FindFailingStep(const FuzzSequence& sequence, FuzzOutcome& outcome, const FuzzTrials& trials) {
  FuzzSequence* searched = new FuzzSequence(sequence);  // too large for the stack
  const int run = Shrinker(*searched, outcome, trials).FindStep();
  delete searched;
  return run;
}

int ShrinkFuzzSequence(FuzzSequence& sequence, FuzzOutcome& outcome, const FuzzTrials& trials) {
  return Shrinker(sequence, outcome, trials).Shrink();
}
