// A run's sequence of host calls made from its seed, the same on every platform.
#include "channel-host/fuzz/fuzz_generator.h"

#include "channel-host/fuzz/fuzz_random.h"
#include "channel-host/fuzz/setting_places.h"

namespace {

// How often each operation is drawn, out of the sum; one that cannot apply now is drawn again.
struct Weight {
  FuzzOperation operation;
  unsigned weight;
};
const Weight weights[] = {
    {OpPass, 30},          {OpConnect, 14}, {OpDisconnect, 5}, {OpInitDll, 6}, {OpDelete, 3},
    {OpDependencyInit, 3}, {OpDevice, 4},   {OpService, 2},    {OpSetting, 5}, {OpSave, 6},
    {OpLoad, 8},           {OpCopy, 3},     {OpAssign, 3},
};

// Each byte of a setting's block one of these: zero, one, the ends of the signed ranges, all bits
// set (-1, or a NaN in a float), the largest finite float's pattern and so on.
const unsigned char boundaryBytes[8] = {0x00, 0x01, 0x7f, 0x80, 0xff, 0xfe, 0x02, 0x40};

// What the steps so far leave, as far as the choice of the next one goes.
struct Drawn {
  bool live[MaxFuzzInstances];
  bool saved;
};

int PickInstance(FuzzRandom& random, const Drawn& drawn, bool wantLive) {
  int candidates[MaxFuzzInstances];
  int count = 0;
  for (int i = 0; i < MaxFuzzInstances; ++i) {
    if (drawn.live[i] == wantLive) candidates[count++] = i;
  }
  return count ? candidates[random.Below(static_cast<unsigned>(count))] : -1;
}

// Half the time a byte that bounds a range, whatever the setting's width and kind.
uint16_t DrawSettingByte(FuzzRandom& random) {
  const unsigned pick = random.Below(512);
  return static_cast<uint16_t>(pick < 256 ? pick : boundaryBytes[pick % 8]);
}

// Whether a setting is a wider one: a block of several bytes, or the first of a wide setting's
// one-byte blocks (its width in `width`).
bool IsWide(const FuzzModuleFacts& facts, int setting, int& width) {
  width = facts.settings[setting].size == 1 ? WideWidth(facts, setting) : 0;
  return width != 1;
}

// Whether the dictionary has a one-byte value other than the boundary bytes, which the
// ordinary draw gives often enough, or a wider value for a wider setting of the module.
bool HasOwnValue(const FuzzDictionary& dictionary, const FuzzModuleFacts& facts) {
  for (int i = 0; i < dictionary.ByteCount(); ++i) {
    bool boundary = false;
    for (unsigned char byte : boundaryBytes) boundary = boundary || byte == dictionary.Byte(i);
    if (!boundary) return true;
  }
  int width = 0;
  for (int setting = 0; dictionary.WideCount() && setting < facts.settingCount; ++setting) {
    if (IsWide(facts, setting, width)) return true;
  }
  return false;
}

// A wider setting given a value of the dictionary, whole: a block in one step (a wider value or
// a one-byte one), a wide setting's bytes a step each, the value's first at the setting's. How
// many steps were added.
int DrawWideValue(FuzzRandom& random, const FuzzModuleFacts& facts,
                  const FuzzDictionary& dictionary, const FuzzStep& drawn, int setting, int width,
                  int stepCount, FuzzSequence& sequence) {
  const bool block = width == 0;
  const unsigned wideCount = static_cast<unsigned>(dictionary.WideCount());
  const unsigned pick =
      random.Below(block ? wideCount + static_cast<unsigned>(dictionary.ByteCount()) : wideCount);
  uint64_t value = 0;
  int size = 1;
  if (pick < wideCount) {
    const DictionaryEntry& entry = dictionary.Wide(static_cast<int>(pick));
    size = entry.size;
    for (int b = 0; b < size; ++b) value |= static_cast<uint64_t>(entry.bytes[b]) << (8 * b);
  } else {
    value = dictionary.Byte(static_cast<int>(pick - wideCount));
  }
  const int steps = block ? 1 : width;
  int added = 0;
  for (; added < steps && sequence.count < stepCount; ++added) {
    FuzzStep& step = sequence.steps[sequence.count++];
    step = drawn;
    step.slot = static_cast<uint8_t>(setting + added);
    if (block) {
      SetBlockFromValue(random, value, size, facts.settings[setting].size, step);
    } else {
      step.at = static_cast<uint16_t>(value >> (8 * added) & 0xFF);
    }
  }
  return added;
}

// For the setting step drawn, a step for each one-byte setting of its instance, seven in eight
// with a value of the dictionary, and where the dictionary has wider values, seven in eight of
// the wider settings set whole to one; false when no step was added.
bool DrawDictionarySettings(FuzzRandom& random, const FuzzModuleFacts& facts,
                            const FuzzDictionary& dictionary, const FuzzStep& drawn, int stepCount,
                            FuzzSequence& sequence) {
  bool any = false;
  for (int setting = 0; setting < facts.settingCount && sequence.count < stepCount; ++setting) {
    int width = 0;
    if (dictionary.WideCount() && IsWide(facts, setting, width) && random.Below(8)) {
      const int added =
          DrawWideValue(random, facts, dictionary, drawn, setting, width, stepCount, sequence);
      any = any || added;
      if (width) setting += width - 1;
      continue;
    }
    if (facts.settings[setting].size != 1 || dictionary.ByteCount() == 0) continue;
    FuzzStep& step = sequence.steps[sequence.count++];
    step = drawn;
    step.slot = static_cast<uint8_t>(setting);
    const unsigned pick = random.Below(static_cast<unsigned>(dictionary.ByteCount()));
    step.at = random.Below(8) ? dictionary.Byte(static_cast<int>(pick)) : DrawSettingByte(random);
    any = true;
  }
  return any;
}

FuzzOperation DrawOperation(FuzzRandom& random) {
  unsigned total = 0;
  for (const Weight& weight : weights) total += weight.weight;
  unsigned pick = random.Below(total);
  for (const Weight& weight : weights) {
    if (pick < weight.weight) return weight.operation;
    pick -= weight.weight;
  }
  return OpPass;
}

// The next step, or false when the drawn operation cannot apply to what there is.
bool DrawStep(FuzzRandom& random, const FuzzModuleFacts& facts, Drawn& drawn, FuzzStep& step) {
  step = FuzzStep();
  step.operation = DrawOperation(random);
  const int live = PickInstance(random, drawn, true);
  const int empty = PickInstance(random, drawn, false);
  step.instance = static_cast<uint8_t>(live < 0 ? 0 : live);
  switch (step.operation) {
    case OpInitDll:
      if (empty < 0) return false;
      step.instance = static_cast<uint8_t>(empty);
      drawn.live[empty] = true;
      return true;
    case OpConnect:
    case OpDisconnect:
      if (facts.slotCount == 0) return false;
      step.slot = static_cast<uint8_t>(random.Below(static_cast<unsigned>(facts.slotCount)));
      step.value = static_cast<uint8_t>(random.Below(FuzzValueCount));
      break;
    case OpPass:
      step.flag = random.Below(10) < 7;
      break;
    case OpDevice:
    case OpService:
      step.flag = random.Below(2);
      return true;
    case OpSetting: {
      if (facts.settingCount == 0) return false;
      step.slot = static_cast<uint8_t>(random.Below(static_cast<unsigned>(facts.settingCount)));
      step.at = DrawSettingByte(random);
      break;
    }
    case OpSave:
      drawn.saved = drawn.saved || live >= 0;
      break;
    case OpLoad:
      if (!drawn.saved) return false;
      step.value = random.OneIn(2) ? DamageNone
                                   : static_cast<uint8_t>(1 + random.Below(FuzzDamageCount - 1));
      step.at = static_cast<uint16_t>(random.Below(0x10000));
      break;
    case OpCopy:
      if (!facts.copyConstructor[0] || empty < 0 || live < 0) return false;
      step.instance = static_cast<uint8_t>(empty);
      step.source = static_cast<uint8_t>(live);
      drawn.live[empty] = true;
      return true;
    case OpAssign: {
      if (!facts.copyAssignment[0] || live < 0) return false;
      const int source = random.OneIn(3) ? live : PickInstance(random, drawn, true);
      step.source = static_cast<uint8_t>(source);
      break;
    }
    case OpDelete:
      if (live >= 0) drawn.live[live] = false;
      break;
    case OpDependencyInit:
    case OpInitDllNoMemory:  // drawn beside an InitDLL, by GenerateFuzzSequence
    case FuzzOperationCount:
      break;
  }
  return live >= 0;
}

}  // namespace

void GenerateFuzzSequence(uint64_t seed, int stepCount, const FuzzModuleFacts& facts,
                          FuzzSequence& sequence, const FuzzDictionary* dictionary) {
  FuzzRandom random(seed);
  // Whether an InitDLL is first tried with no memory is drawn apart, so that a seed keeps the
  // steps it had before that was drawn at all.
  FuzzRandom starving(~seed);
  sequence.seed = seed;
  sequence.stencilBuffer = random.Below(4) != 0;
  sequence.grown = false;
  sequence.count = 0;
  Drawn drawn = {};
  // A host makes an instance and initialises its dependencies before anything else.
  const FuzzOperation opening[] = {OpInitDll, OpDependencyInit};
  for (FuzzOperation operation : opening) {
    if (sequence.count == stepCount) return;
    FuzzStep& step = sequence.steps[sequence.count++];
    step = FuzzStep();
    step.operation = operation;
  }
  drawn.live[0] = true;
  while (sequence.count < stepCount) {
    FuzzStep step;
    if (!DrawStep(random, facts, drawn, step)) continue;
    // As a host whose heap ran out once: the same slot then made again with memory.
    if (step.operation == OpInitDll && sequence.count + 1 < stepCount && starving.OneIn(6)) {
      FuzzStep& starved = sequence.steps[sequence.count++];
      starved = step;
      starved.operation = OpInitDllNoMemory;
    }
    // Without a dictionary value of its own the draws are as they were, so that a seed keeps
    // its sequence.
    const bool fromDictionary = step.operation == OpSetting && dictionary &&
                                HasOwnValue(*dictionary, facts) && random.OneIn(2);
    if (!fromDictionary ||
        !DrawDictionarySettings(random, facts, *dictionary, step, stepCount, sequence)) {
      sequence.steps[sequence.count++] = step;
    }
  }
}
