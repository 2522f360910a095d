// A fuzz sequence's steps: the values and damages they use, and each step as a line of text.
#include "channel-host/fuzz/fuzz_steps.h"

#include <float.h>
#include <string.h>

#include "veltrane/base/format_text.h"

namespace {

// Names of our own, not printf's: the C runtimes spell infinities and NaNs differently.
const char* const valueNames[FuzzValueCount] = {
    "0",  "1",  "0.5", "0.999", "1.001", "2",    "255",   "256",      "-0.5",
    "-1", "-0", "nan", "inf",   "-inf",  "1e30", "-1e30", "denormal", "-denormal",
};

// In the order of FuzzDamage, whose values index it. Reading a step turns a name's position back
// into the damage, so a name out of place would change what a replay file means.
const char* const damageNames[FuzzDamageCount] = {
    "intact",        "bit-flipped",      "truncated",     "block-resized",
    "block-emptied", "block-duplicated", "block-dropped", "unknown-tag",
};

// The volatile read leaves the multiplication to run time, where doubling the largest double
// overflows to infinity.
double Infinity() {
  volatile double big = DBL_MAX;
  return big * 2;
}

}  // namespace

// In the order of `valueNames`: index 11, for one, is nan in both. The index is not checked and
// must be 0 to 17.
double FuzzValue(int index) {
  // Volatile for the same reason: 0/0 is worked out at run time as a NaN. Negating it gives -0,
  // equal to 0 but with its sign bit set.
  volatile double zero = 0.0;
  const double values[FuzzValueCount] = {
      0.0,  1.0,   0.5,         0.999,      1.001,       2.0,  255.0, 256.0,       -0.5,
      -1.0, -zero, zero / zero, Infinity(), -Infinity(), 1e30, -1e30, DBL_MIN / 4, -DBL_MIN / 4};
  return values[index];
}

const char* FuzzValueName(int index) {
  return valueNames[index];
}

const char* FuzzDamageName(int damage) {
  return damageNames[damage];
}

// ParseFuzzStep reads these forms back word by word, so a change to one needs the same change
// there.
void FormatFuzzStep(const FuzzStep& step, const FuzzModuleFacts& facts, char* room, size_t size) {
  const int i = step.instance;
  switch (step.operation) {
    case OpInitDll:
      FormatText(room, size, "InitDLL #%d", i);
      return;
    case OpInitDllNoMemory:
      FormatText(room, size, "InitDLL #%d no-memory", i);
      return;
    case OpDependencyInit:
      FormatText(room, size, "DoDependencyInit #%d", i);
      return;
    case OpConnect:
      FormatText(room, size, "ConnectChild #%d slot %d Value %s", i, step.slot,
                 FuzzValueName(step.value));
      return;
    case OpDisconnect:
      FormatText(room, size, "ConnectChild #%d slot %d null", i, step.slot);
      return;
    case OpPass:
      FormatText(room, size, "CallChannel #%d %s", i, step.flag ? "new-frame" : "same-frame");
      return;
    case OpDevice:
      FormatText(room, size, "device %s", step.flag ? "given-back" : "taken-away");
      return;
    case OpService:
      FormatText(room, size, "DirectGraphics %s", step.flag ? "shared" : "withdrawn");
      return;
    case OpSetting: {
      // Keeps a setting index beyond the module's own from reading past the filled settings.
      if (step.slot >= facts.settingCount) {
        FormatText(room, size, "Set #%d ?", i);
        return;
      }
      const FuzzSetting& setting = facts.settings[step.slot];
      unsigned char payload[MaxFuzzSettingSize];
      // Relies on the setting being no larger than MaxFuzzSettingSize. With a width of 2, `at`
      // 0x0201 and a size of 4, the low byte comes first and the text is 01020102.
      SettingPayload(step, payload, setting.size);
      FormatText(room, size, "Set #%d %s=", i, setting.tag);
      for (unsigned long b = 0; b < setting.size; ++b) {
        FormatText(room + strlen(room), size - strlen(room), "%02x", payload[b]);
      }
      return;
    }
    case OpSave:
      FormatText(room, size, "SaveChannel #%d", i);
      return;
    case OpLoad:
      // The reader takes no number after "intact" and requires one after any other damage, so `at`
      // is written only for those.
      if (step.value == DamageNone) {
        FormatText(room, size, "LoadChannel #%d intact", i);
      } else {
        FormatText(room, size, "LoadChannel #%d %s %u", i, FuzzDamageName(step.value), step.at);
      }
      return;
    case OpCopy:
      FormatText(room, size, "CopyConstruct #%d from #%d", i, step.source);
      return;
    case OpAssign:
      FormatText(room, size, "Assign #%d from #%d", i, step.source);
      return;
    case OpDelete:
      FormatText(room, size, "delete #%d", i);
      return;
    case FuzzOperationCount:
      break;
  }
  // Also reached by an operation value outside the enumeration, so `room` holds text in that case
  // too.
  FormatText(room, size, "?");
}
