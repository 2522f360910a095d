// The fuzzing engines' mutator over the step records of an input: a step inserted, deleted,
// repeated or swapped whole, one field changed, an instance copied and its later steps turned to
// the copy, a setting given one of the module's constants, a run of settings given the bytes of
// a wider one, the device and the service kept throughout (fuzz_mutator.h), the device's stencil
// buffer turned over, or the engine's own byte mutation inside
// one record. A step inserted mostly works on an instance the input already has. No mutation
// moves a step's fields into another step's.
#include <stdint.h>
#include <string.h>

#include "channel-host/fuzz/engine_input.h"
#include "channel-host/fuzz/engine_target.h"
#include "channel-host/fuzz/fuzz_mutator.h"
#include "channel-host/fuzz/fuzz_random.h"
#include "channel-host/fuzz/setting_value.h"

// libFuzzer's byte mutation; other engines' drivers may not have it.
extern "C" __attribute__((weak)) size_t LLVMFuzzerMutate(uint8_t* data, size_t size,
                                                         size_t maxSize);

namespace {

enum Mutation {
  Insert,
  Delete,
  Repeat,
  Swap,
  Field,
  CopyAndGoOn,
  DictionaryValue,
  WideValue,
  KeepDevice,
  Stencil,
  Bytes,
  Mutations
};

void RandomRecord(FuzzRandom& random, uint8_t* record) {
  for (size_t b = 0; b < EngineStepBytes; ++b) record[b] = static_cast<uint8_t>(random.Below(256));
}

// The instance of one of the input's steps, or now and then any: a step that works on an instance
// no other step makes or runs reaches nothing.
uint8_t SomeInstance(FuzzRandom& random, const uint8_t* steps, size_t records) {
  if (records == 0 || random.OneIn(4)) return static_cast<uint8_t>(random.Below(256));
  return steps[random.Below(static_cast<unsigned>(records)) * EngineStepBytes + 1];
}

// The host copies an instance and goes on with the copy: a copy construction of the instance of
// the step at `at` into an instance no step names, inserted before that step, and every step of
// that instance from there on turned to the copy. (A copy and the first step on it rarely come
// together by chance, and an instance is rarely copied when it holds what its pass tests.)
void InsertCopyAndGoOn(uint8_t* steps, size_t records, size_t at) {
  const uint8_t source = steps[at * EngineStepBytes + 1] % MaxFuzzInstances;
  bool named[MaxFuzzInstances] = {};
  for (size_t r = 0; r < records; ++r)
    named[steps[r * EngineStepBytes + 1] % MaxFuzzInstances] = true;
  uint8_t copy = static_cast<uint8_t>((source + 1) % MaxFuzzInstances);
  for (uint8_t i = 0; i < MaxFuzzInstances; ++i) {
    if (!named[i]) copy = i;
  }
  for (size_t r = at; r < records; ++r) {
    uint8_t* record = steps + r * EngineStepBytes;
    if (record[1] % MaxFuzzInstances == source) record[1] = copy;
  }
  uint8_t* made = steps + at * EngineStepBytes;
  memmove(made + EngineStepBytes, made, (records - at) * EngineStepBytes);
  memset(made, 0, EngineStepBytes);
  made[0] = OpCopy;
  made[1] = copy;
  made[2] = source;
}

// A setting step with a value from the module's constants, or a random byte when it has none:
// a wider one (at most 4 of its bytes, 3 zero-extended) whole, which a block of its width takes,
// and any other setting in part. The record's instance stays.
void SettingRecord(FuzzRandom& random, uint8_t* record) {
  const FuzzDictionary& dictionary = ChannelFuzzDictionary();
  FuzzStep step = FuzzStep();
  step.operation = OpSetting;
  step.instance = record[1];
  step.slot = static_cast<uint8_t>(random.Below(256));
  const unsigned bytes = static_cast<unsigned>(dictionary.ByteCount());
  const unsigned wide = static_cast<unsigned>(dictionary.WideCount());
  const unsigned pick = bytes + wide ? random.Below(bytes + wide) : 0;
  if (pick < bytes || wide == 0) {
    step.at = bytes ? dictionary.Byte(static_cast<int>(pick)) : random.Below(256);
  } else {
    const DictionaryEntry& entry = dictionary.Wide(static_cast<int>(pick - bytes));
    uint32_t value = 0;
    const int width = entry.size < MaxSettingValueBytes ? entry.size : MaxSettingValueBytes;
    for (int b = 0; b < width; ++b) value |= static_cast<uint32_t>(entry.bytes[b]) << (8 * b);
    SetSettingValue(step, value, width, MaxSettingValueBytes);
  }
  StepToRecord(step, record);
}

// A constant of the module wider than a byte, its bytes in as many settings in a row as they lie
// in memory, all of one instance: a wide setting's, or neighbouring one-byte settings that the
// compiler compares as one value. How many records it made; none when the module has no such
// constant that its settings can hold.
size_t WideValueRecords(FuzzRandom& random, uint8_t* made, uint8_t instance) {
  const FuzzDictionary& dictionary = ChannelFuzzDictionary();
  const int settings = ChannelFuzzFacts().settingCount;
  if (dictionary.Count() == 0) return 0;
  // Most entries are a byte or a string; a few draws find a wide one when there is one.
  for (int draw = 0; draw < 8; ++draw) {
    const DictionaryEntry& entry =
        dictionary.Entry(static_cast<int>(random.Below(static_cast<unsigned>(dictionary.Count()))));
    if (entry.size < 2 || entry.size > settings) continue;
    const unsigned first = random.Below(static_cast<unsigned>(settings - entry.size + 1));
    for (unsigned b = 0; b < entry.size; ++b) {
      FuzzStep step = FuzzStep();
      step.operation = OpSetting;
      step.instance = instance;
      step.slot = static_cast<uint8_t>(first + b);
      SetSettingValue(step, entry.bytes[b], 1, 1);
      StepToRecord(step, made + b * EngineStepBytes);
    }
    return entry.size;
  }
  return 0;
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
  if (maxSize < EngineHeaderBytes + EngineStepBytes) return size;
  if (maxSize > MaxEngineInputBytes) maxSize = MaxEngineInputBytes;
  FuzzRandom random(seed);
  if (size < EngineHeaderBytes) data[0] = 0;
  if (size > maxSize) size = maxSize;
  size_t records = size < EngineHeaderBytes ? 0 : (size - EngineHeaderBytes) / EngineStepBytes;
  const size_t room = (maxSize - EngineHeaderBytes) / EngineStepBytes;
  uint8_t* steps = data + EngineHeaderBytes;
  auto record = [&](size_t index) { return steps + index * EngineStepBytes; };
  Mutation mutation = static_cast<Mutation>(random.Below(Mutations));
  if (records == 0) mutation = Insert;
  if (records == room && (mutation == Insert || mutation == Repeat || mutation == WideValue ||
                          mutation == CopyAndGoOn)) {
    mutation = Field;
  }
  const size_t at = records ? random.Below(static_cast<unsigned>(records)) : 0;
  switch (mutation) {
    case Insert:
    case Repeat:
    case WideValue: {
      const size_t to = random.Below(static_cast<unsigned>(records + 1));
      uint8_t made[MaxFuzzSettings * EngineStepBytes];
      size_t count = 0;
      if (mutation == Repeat) {
        memcpy(made, record(at), EngineStepBytes);
        count = 1;
      } else if (mutation == WideValue) {
        count = WideValueRecords(random, made, SomeInstance(random, steps, records));
        if (records + count > room) count = 0;
      }
      if (count == 0) {  // a new step, or one setting where no wide constant fits
        RandomRecord(random, made);
        if (mutation == WideValue || random.OneIn(3)) SettingRecord(random, made);
        made[1] = SomeInstance(random, steps, records);
        made[2] = SomeInstance(random, steps, records);
        count = 1;
      }
      memmove(record(to + count), record(to), (records - to) * EngineStepBytes);
      memcpy(record(to), made, count * EngineStepBytes);
      records += count;
      break;
    }
    case Delete:
      memmove(record(at), record(at + 1), (records - at - 1) * EngineStepBytes);
      --records;
      break;
    case Swap: {
      const size_t other = random.Below(static_cast<unsigned>(records));
      uint8_t held[EngineStepBytes];
      memcpy(held, record(at), EngineStepBytes);
      memcpy(record(at), record(other), EngineStepBytes);
      memcpy(record(other), held, EngineStepBytes);
      break;
    }
    case Field:
      record(at)[random.Below(EngineStepBytes)] = static_cast<uint8_t>(random.Below(256));
      break;
    case CopyAndGoOn:
      InsertCopyAndGoOn(steps, records++, at);
      break;
    case DictionaryValue:
      SettingRecord(random, record(at));
      break;
    case KeepDevice: {
      static FuzzSequence sequence;
      SequenceFromEngineInput(data, EngineHeaderBytes + records * EngineStepBytes,
                              ChannelFuzzFacts(), sequence);
      KeepDeviceThroughout(random, static_cast<int>(room), sequence);
      return EngineInputFromSequence(sequence, data);
    }
    case Stencil:
      data[0] ^= 1;
      break;
    case Bytes:
    case Mutations:
      if (LLVMFuzzerMutate) {
        LLVMFuzzerMutate(record(at), EngineStepBytes, EngineStepBytes);
      } else {
        record(at)[random.Below(EngineStepBytes)] ^= static_cast<uint8_t>(1u << random.Below(8));
      }
      break;
  }
  return EngineHeaderBytes + records * EngineStepBytes;
}
