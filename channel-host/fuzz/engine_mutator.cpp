// The fuzzing engines' mutator over the step records of an input: a step inserted, deleted,
// repeated or swapped whole, one field changed, a setting given one of the module's constants,
// the device's stencil buffer turned over, or the engine's own byte mutation inside one record.
// No mutation moves a step's fields into another step's.
#include <stdint.h>
#include <string.h>

#include "channel-host/fuzz/engine_input.h"
#include "channel-host/fuzz/engine_target.h"
#include "channel-host/fuzz/fuzz_random.h"
#include "channel-host/fuzz/setting_value.h"

// libFuzzer's byte mutation; other engines' drivers may not have it.
extern "C" __attribute__((weak)) size_t LLVMFuzzerMutate(uint8_t* data, size_t size,
                                                         size_t maxSize);

namespace {

enum Mutation { Insert, Delete, Repeat, Swap, Field, DictionaryValue, Stencil, Bytes, Mutations };

void RandomRecord(FuzzRandom& random, uint8_t* record) {
  for (size_t b = 0; b < EngineStepBytes; ++b) record[b] = static_cast<uint8_t>(random.Below(256));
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
  if (records == room && (mutation == Insert || mutation == Repeat)) mutation = Field;
  const size_t at = records ? random.Below(static_cast<unsigned>(records)) : 0;
  switch (mutation) {
    case Insert:
    case Repeat: {
      const size_t to = random.Below(static_cast<unsigned>(records + 1));
      uint8_t made[EngineStepBytes];
      if (mutation == Repeat) {
        memcpy(made, record(at), EngineStepBytes);
      } else if (random.OneIn(3)) {
        SettingRecord(random, made);
      } else {
        RandomRecord(random, made);
      }
      memmove(record(to + 1), record(to), (records - to) * EngineStepBytes);
      memcpy(record(to), made, EngineStepBytes);
      ++records;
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
    case DictionaryValue:
      SettingRecord(random, record(at));
      break;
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
