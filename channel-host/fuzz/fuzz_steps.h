// A fuzz run's sequence of host operations: each step one thing a host does to a module, in a
// fixed-size record that crosses to a run's process as bytes, and in the text form that a
// failure prints and a replay file holds, one host call a line.
#pragma once

#include <stddef.h>
#include <stdint.h>

enum FuzzOperation : uint8_t {
  OpInitDll,         // InitDLL into instance slot `instance`
  OpDependencyInit,  // DoDependencyInit
  OpConnect,         // a new Value child of value `value` into child slot `slot`
  OpDisconnect,      // child slot `slot` emptied
  OpPass,            // CallChannel; `flag`: in a new frame
  OpDevice,          // the device given back (`flag`) or taken away
  OpService,         // DirectGraphics shared (`flag`) or withdrawn, for instances made later
  OpSetting,  // the module's saved block `slot` of its settings set (setting_value.h), loaded
  OpSave,     // SaveChannel, kept as the last save
  OpLoad,     // LoadChannel of the last save, damaged by `value` (a FuzzDamage) at `at`
  OpCopy,     // instance `instance` copy-constructed from instance `source`
  OpAssign,   // instance `instance` assigned from instance `source`
  OpDelete,   // instance deleted through its virtual destructor
  // InitDLL into instance slot `instance` with its heap refusing every allocation (after the
  // others, so that the records of old inputs keep their operations)
  OpInitDllNoMemory,
  FuzzOperationCount
};

enum FuzzDamage : uint8_t {
  DamageNone,
  DamageBitFlipped,
  DamageTruncated,
  DamageBlockResized,
  DamageBlockEmptied,
  DamageBlockDuplicated,
  DamageBlockDropped,
  DamageUnknownTag,
  FuzzDamageCount
};

struct FuzzStep {
  FuzzOperation operation;
  uint8_t instance;
  uint8_t source;  // of a copy or an assignment
  uint8_t slot;    // child slot, or the setting
  uint8_t value;   // index into FuzzValues, or a FuzzDamage
  uint8_t flag;
  uint16_t at;  // where a damage falls
};

// A step as the bytes a run's process and the fuzzing engines' input carry: its fields in
// order, `at` little-endian.
inline constexpr size_t StepRecordBytes = 8;
inline void StepToRecord(const FuzzStep& step, unsigned char* record) {
  record[0] = static_cast<unsigned char>(step.operation);
  record[1] = step.instance;
  record[2] = step.source;
  record[3] = step.slot;
  record[4] = step.value;
  record[5] = step.flag;
  record[6] = static_cast<unsigned char>(step.at & 0xFF);
  record[7] = static_cast<unsigned char>(step.at >> 8);
}

// A setting step's value, in the fields a setting uses for nothing else: its bytes in `at` (the
// first two), `source` and `value`, its width in `flag` (0: one byte, as a step had before
// values were wider). The block is the value repeated as far as it goes; setting_value.h makes
// one.
inline int SettingValueWidth(const FuzzStep& step) {
  return step.flag ? step.flag : 1;
}
inline uint32_t SettingValue(const FuzzStep& step) {
  return static_cast<uint32_t>(step.at) | static_cast<uint32_t>(step.source) << 16 |
         static_cast<uint32_t>(step.value) << 24;
}
// The block's `size` bytes as the step sets them.
inline void SettingPayload(const FuzzStep& step, unsigned char* payload, unsigned long size) {
  const uint32_t value = SettingValue(step);
  const unsigned long width = static_cast<unsigned long>(SettingValueWidth(step));
  for (unsigned long b = 0; b < size; ++b) {
    payload[b] = static_cast<unsigned char>(value >> (8 * (b % width)));
  }
}

inline constexpr int MaxFuzzInstances = 4;
inline constexpr int MaxFuzzSlots = 8;
inline constexpr int MaxFuzzSteps = 1000;
inline constexpr int MaxFuzzSettings = 8;
inline constexpr unsigned long MaxFuzzSettingSize = 16;

// A block the module saves after the host's own, which a setting step sets: the first of its
// tag, of 1 to MaxFuzzSettingSize bytes, its tag of printable characters other than '='.
struct FuzzSetting {
  char tag[5];
  unsigned long size;
};

// What the host knows of the module when it makes a sequence: how many child slots its instances
// declare, the settings a new instance saves, and its channel class's copy operations (empty:
// none; no copy constructor where the size of an instance is not known) with the size of an
// instance.
struct FuzzModuleFacts {
  int slotCount;
  int settingCount;
  FuzzSetting settings[MaxFuzzSettings];
  char copyConstructor[160];
  char copyAssignment[160];
  unsigned long instanceSize;
};

struct FuzzSequence {
  uint64_t seed;
  bool stencilBuffer;  // the device has one
  bool grown;          // grown from the corpus (seed: of the first it was grown from)
  int count;
  FuzzStep steps[MaxFuzzSteps];
};

// The values a Value child is connected with: the ordinary ones, the wrap points, and the
// special ones.
inline constexpr int FuzzValueCount = 18;
double FuzzValue(int index);
const char* FuzzValueName(int index);
// "intact", "bit-flipped", ...: how a step names a FuzzDamage.
const char* FuzzDamageName(int damage);

// One host call a line: "InitDLL #0", "InitDLL #1 no-memory", "ConnectChild #0 slot 1 Value nan",
// "Set #0 SMPL=7f", ...
void FormatFuzzStep(const FuzzStep& step, const FuzzModuleFacts& facts, char* room, size_t size);
// A line as FormatFuzzStep writes it, of a step the module can take: every number in its range,
// every child slot one the module declares, every setting one it has. False, with why in
// `error` (the line's text escaped), for anything else.
bool ParseFuzzStep(const char* line, const FuzzModuleFacts& facts, FuzzStep* step, char* error,
                   size_t errorSize);
