// A corpus sequence changed into a new one, step by step, each change drawn by weight.
#include "channel-host/fuzz/fuzz_mutator.h"

#include <string.h>

#include "channel-host/fuzz/fuzz_generator.h"
#include "channel-host/fuzz/setting_places.h"

namespace {

enum Change {
  Insert,
  Delete,
  Repeat,
  Swap,
  SetFromCompares,
  Retarget,
  Splice,
  KeepDevice,
  RepeatOnInstance,
  ChangeCount
};
const unsigned changeWeights[ChangeCount] = {3, 2, 2, 1, 4, 2, 1, 1, 2};

// The most steps one change inserts or deletes.
const int MaxRun = 4;
// The length of the fresh sequence whose steps an insertion takes.
const int FreshSteps = 32;
const int RecentEntries = 8;

Change DrawChange(FuzzRandom& random) {
  unsigned total = 0;
  for (unsigned weight : changeWeights) total += weight;
  unsigned pick = random.Below(total);
  for (int change = 0; change < ChangeCount; ++change) {
    if (pick < changeWeights[change]) return static_cast<Change>(change);
    pick -= changeWeights[change];
  }
  return Insert;
}

// Room for `count` steps at `at`, the last steps dropped where the limit needs it: how many fit.
int MakeRoom(FuzzSequence& sequence, int at, int count, int stepLimit) {
  if (count > stepLimit - at) count = stepLimit - at;
  if (count <= 0) return 0;
  if (sequence.count + count > stepLimit) sequence.count = stepLimit - count;
  memmove(&sequence.steps[at + count], &sequence.steps[at],
          sizeof(FuzzStep) * static_cast<size_t>(sequence.count - at));
  sequence.count += count;
  return count;
}

// An instance the sequence already works on, or now and then any.
uint8_t SomeInstance(FuzzRandom& random, const FuzzSequence& sequence) {
  if (sequence.count == 0 || random.OneIn(4)) {
    return static_cast<uint8_t>(random.Below(MaxFuzzInstances));
  }
  return sequence.steps[random.Below(static_cast<unsigned>(sequence.count))].instance;
}

void InsertFresh(FuzzRandom& random, const FuzzModuleFacts& facts, int stepLimit,
                 FuzzSequence& sequence) {
  // Fresh steps as a new sequence draws them, from after its opening InitDLL and
  // DoDependencyInit, far enough in that saves and loads come too.
  static FuzzSequence fresh;
  GenerateFuzzSequence(random.Next() & 0xFFFFFFFFu, FreshSteps, facts, fresh);
  if (fresh.count <= 2) return;
  const int from = 2 + static_cast<int>(random.Below(static_cast<unsigned>(fresh.count - 2)));
  int wanted = 1 + static_cast<int>(random.Below(MaxRun));
  if (from + wanted > fresh.count) wanted = fresh.count - from;
  const int at = static_cast<int>(random.Below(static_cast<unsigned>(sequence.count) + 1));
  const int made = MakeRoom(sequence, at, wanted, stepLimit);
  const uint8_t instance = SomeInstance(random, sequence);
  for (int i = 0; i < made; ++i) {
    FuzzStep step = fresh.steps[from + i];
    if (random.OneIn(2)) step.instance = instance;
    sequence.steps[at + i] = step;
  }
}

void DeleteSome(FuzzRandom& random, FuzzSequence& sequence) {
  if (sequence.count <= 1) return;
  const int at = static_cast<int>(random.Below(static_cast<unsigned>(sequence.count)));
  int count = 1 + static_cast<int>(random.Below(MaxRun));
  if (at + count > sequence.count) count = sequence.count - at;
  memmove(&sequence.steps[at], &sequence.steps[at + count],
          sizeof(FuzzStep) * static_cast<size_t>(sequence.count - at - count));
  sequence.count -= count;
}

void RepeatSome(FuzzRandom& random, int stepLimit, FuzzSequence& sequence) {
  if (sequence.count == 0) return;
  const int from = static_cast<int>(random.Below(static_cast<unsigned>(sequence.count)));
  int count = 1 + static_cast<int>(random.Below(MaxRun));
  if (from + count > sequence.count) count = sequence.count - from;
  FuzzStep repeated[MaxRun];
  memcpy(repeated, &sequence.steps[from], sizeof(FuzzStep) * static_cast<size_t>(count));
  // Right after them, or anywhere.
  const int at = random.OneIn(2)
                     ? from + count
                     : static_cast<int>(random.Below(static_cast<unsigned>(sequence.count) + 1));
  const int made = MakeRoom(sequence, at, count, stepLimit);
  memcpy(&sequence.steps[at], repeated, sizeof(FuzzStep) * static_cast<size_t>(made));
}

// A few consecutive steps of one instance, with the other instances' steps between them left out,
// done once more right after the last of them: the same calls again on the same instance, where
// a module counts an order of calls.
void RepeatInstanceSteps(FuzzRandom& random, int stepLimit, FuzzSequence& sequence) {
  if (sequence.count == 0) return;
  const uint8_t instance =
      sequence.steps[random.Below(static_cast<unsigned>(sequence.count))].instance;
  int last = static_cast<int>(random.Below(static_cast<unsigned>(sequence.count)));
  while (last >= 0 && sequence.steps[last].instance != instance) --last;
  if (last < 0) return;
  FuzzStep repeated[MaxRun];
  int count = 1 + static_cast<int>(random.Below(MaxRun));
  int taken = 0;
  for (int i = last; i >= 0 && taken < count; --i) {
    if (sequence.steps[i].instance == instance) repeated[count - 1 - taken++] = sequence.steps[i];
  }
  const FuzzStep* first = repeated + (count - taken);
  const int made = MakeRoom(sequence, last + 1, taken, stepLimit);
  memcpy(&sequence.steps[last + 1], first, sizeof(FuzzStep) * static_cast<size_t>(made));
}

void SwapTwo(FuzzRandom& random, FuzzSequence& sequence) {
  if (sequence.count < 2) return;
  const unsigned count = static_cast<unsigned>(sequence.count);
  FuzzStep& a = sequence.steps[random.Below(count)];
  FuzzStep& b = sequence.steps[random.Below(count)];
  const FuzzStep held = a;
  a = b;
  b = held;
}

void RetargetOne(FuzzRandom& random, FuzzSequence& sequence) {
  if (sequence.count == 0) return;
  FuzzStep& step = sequence.steps[random.Below(static_cast<unsigned>(sequence.count))];
  if (random.OneIn(2) && (step.operation == OpCopy || step.operation == OpAssign)) {
    step.source = SomeInstance(random, sequence);
  } else {
    step.instance = SomeInstance(random, sequence);
  }
}

void SpliceAnother(FuzzRandom& random, const FuzzCorpus& corpus, int stepLimit,
                   FuzzSequence& sequence) {
  const CorpusEntry& other = corpus.Entry(static_cast<int>(random.Below(corpus.Size())));
  const int keep = static_cast<int>(random.Below(static_cast<unsigned>(sequence.count) + 1));
  const int from = static_cast<int>(random.Below(static_cast<unsigned>(other.count)));
  int taken = other.count - from;
  if (keep + taken > stepLimit) taken = stepLimit - keep;
  memcpy(&sequence.steps[keep], &other.steps[from], sizeof(FuzzStep) * static_cast<size_t>(taken));
  sequence.count = keep + taken;
}

// Settings set to a value a comparison was seen with: whole in a block of several bytes, or each
// byte of it in a setting of its own, in the order the bytes lie in memory (or now and then the
// other).
void SetCompared(FuzzRandom& random, const FuzzCorpus& corpus, const FuzzModuleFacts& facts,
                 int stepLimit, FuzzSequence& sequence) {
  if (!facts.settingCount || !corpus.HasOperands()) return;
  const ModuleCompare& operand = corpus.DrawOperand(random);
  uint64_t value = operand.left;
  // Its significant bytes, or now and then its whole width.
  int width = 1;
  while (width < 8 && (value >> (8 * width)) != 0) ++width;
  if (random.OneIn(4) && operand.width <= 8) width = static_cast<int>(operand.width);
  if (random.OneIn(4)) {
    uint64_t reversed = 0;
    for (int b = 0; b < width; ++b)
      reversed |= ((value >> (8 * b)) & 0xFF) << (8 * (width - 1 - b));
    value = reversed;
  }
  FuzzStep made[MaxValueSteps];
  int count = StepsForValue(random, facts, value, width, made);
  if (count == 0) {
    count = 1;
    made[0] = FuzzStep();
    made[0].operation = OpSetting;
    made[0].slot = static_cast<uint8_t>(random.Below(static_cast<unsigned>(facts.settingCount)));
    made[0].at = static_cast<uint16_t>(value & 0xFF);
  }
  const int at = static_cast<int>(random.Below(static_cast<unsigned>(sequence.count) + 1));
  const uint8_t instance = SomeInstance(random, sequence);
  count = MakeRoom(sequence, at, count, stepLimit);
  for (int b = 0; b < count; ++b) {
    made[b].instance = instance;
    sequence.steps[at + b] = made[b];
  }
}

}  // namespace

void MutateFuzzSequence(FuzzRandom& random, const FuzzCorpus& corpus, const FuzzModuleFacts& facts,
                        int stepLimit, FuzzSequence& sequence) {
  // Half the time one of the latest entries, where the corpus has only just reached.
  const int latest = corpus.Size() < RecentEntries ? corpus.Size() : RecentEntries;
  const int pick =
      random.OneIn(2)
          ? corpus.Size() - 1 - static_cast<int>(random.Below(static_cast<unsigned>(latest)))
          : static_cast<int>(random.Below(static_cast<unsigned>(corpus.Size())));
  const CorpusEntry& base = corpus.Entry(pick);
  sequence.seed = base.seed;
  sequence.stencilBuffer = base.stencilBuffer;
  sequence.count = base.count < stepLimit ? base.count : stepLimit;
  memcpy(sequence.steps, base.steps, sizeof(FuzzStep) * static_cast<size_t>(sequence.count));
  const int changes = 1 + static_cast<int>(random.Below(4));
  for (int i = 0; i < changes; ++i) {
    switch (DrawChange(random)) {
      case Insert:
        InsertFresh(random, facts, stepLimit, sequence);
        break;
      case Delete:
        DeleteSome(random, sequence);
        break;
      case Repeat:
        RepeatSome(random, stepLimit, sequence);
        break;
      case Swap:
        SwapTwo(random, sequence);
        break;
      case SetFromCompares:
        SetCompared(random, corpus, facts, stepLimit, sequence);
        break;
      case Retarget:
        RetargetOne(random, sequence);
        break;
      case Splice:
        SpliceAnother(random, corpus, stepLimit, sequence);
        break;
      case KeepDevice:
        KeepDeviceThroughout(random, stepLimit, sequence);
        break;
      case RepeatOnInstance:
        RepeatInstanceSteps(random, stepLimit, sequence);
        break;
      case ChangeCount:
        break;
    }
  }
  if (sequence.count == 0) InsertFresh(random, facts, stepLimit, sequence);
}

void KeepDeviceThroughout(FuzzRandom& random, int stepLimit, FuzzSequence& sequence) {
  int kept = 0;
  bool named[MaxFuzzInstances] = {};
  for (int i = 0; i < sequence.count; ++i) {
    const FuzzStep& step = sequence.steps[i];
    const bool takesAway =
        (step.operation == OpDevice || step.operation == OpService) && !step.flag;
    if (!takesAway) sequence.steps[kept++] = step;
    if (step.instance < MaxFuzzInstances) named[step.instance] = true;
  }
  sequence.count = kept;
  if (kept > 1 && random.OneIn(2)) sequence.count = 1 + static_cast<int>(random.Below(kept));
  for (uint8_t instance = 0; instance < MaxFuzzInstances; ++instance) {
    if (!named[instance] || sequence.count >= stepLimit) continue;
    FuzzStep pass = FuzzStep();
    pass.operation = OpPass;
    pass.instance = instance;
    pass.flag = 1;
    sequence.steps[sequence.count++] = pass;
  }
}
