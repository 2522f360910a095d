#include "fuzz_steps.h"

#include <float.h>
#include <stdio.h>
#include <string.h>

#include "../../veltrane/format_text.h"

namespace {

// Names of our own, not printf's: the C runtimes spell infinities and NaNs differently.
const char* const valueNames[FuzzValueCount] = {
    "0",  "1",  "0.5", "0.999", "1.001", "2",    "255",   "256",      "-0.5",
    "-1", "-0", "nan", "inf",   "-inf",  "1e30", "-1e30", "denormal", "-denormal",
};

const char* const damageNames[FuzzDamageCount] = {
    "intact",        "bit-flipped",      "truncated",     "block-resized",
    "block-emptied", "block-duplicated", "block-dropped", "unknown-tag",
};

struct OperationName {
  FuzzOperation operation;
  const char* word;
};

const OperationName operationWords[] = {
    {OpInitDll, "InitDLL"},      {OpDependencyInit, "DoDependencyInit"},
    {OpConnect, "ConnectChild"}, {OpPass, "CallChannel"},
    {OpDevice, "device"},        {OpService, "DirectGraphics"},
    {OpSetting, "Set"},          {OpSave, "SaveChannel"},
    {OpLoad, "LoadChannel"},     {OpCopy, "CopyConstruct"},
    {OpAssign, "Assign"},        {OpDelete, "delete"},
};

double Infinity() {
  volatile double big = DBL_MAX;
  return big * 2;
}

bool ParseInstance(const char* word, uint8_t* instance) {
  unsigned number = 0;
  char rest = 0;
  if (sscanf(word, "#%u%c", &number, &rest) != 1 || number >= MaxFuzzInstances) return false;
  *instance = static_cast<uint8_t>(number);
  return true;
}

int FindName(const char* word, const char* const* names, int count) {
  for (int i = 0; i < count; ++i) {
    if (!strcmp(word, names[i])) return i;
  }
  return -1;
}

}  // namespace

double FuzzValue(int index) {
  volatile double zero = 0.0;
  const double values[FuzzValueCount] = {
      0.0,  1.0,   0.5,         0.999,      1.001,       2.0,  255.0, 256.0,       -0.5,
      -1.0, -zero, zero / zero, Infinity(), -Infinity(), 1e30, -1e30, DBL_MIN / 4, -DBL_MIN / 4};
  return values[index];
}

const char* FuzzValueName(int index) {
  return valueNames[index];
}

void FormatFuzzStep(const FuzzStep& step, const FuzzModuleFacts& facts, char* room, size_t size) {
  const int i = step.instance;
  switch (step.operation) {
    case OpInitDll:
      FormatText(room, size, "InitDLL #%d", i);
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
    case OpSetting:
      FormatText(room, size, "Set #%d %s %s", i,
                 step.slot < facts.settingCount ? facts.settingNames[step.slot] : "?",
                 step.flag ? "true" : "false");
      return;
    case OpSave:
      FormatText(room, size, "SaveChannel #%d", i);
      return;
    case OpLoad:
      if (step.value == DamageNone) {
        FormatText(room, size, "LoadChannel #%d intact", i);
      } else {
        FormatText(room, size, "LoadChannel #%d %s %u", i, damageNames[step.value], step.at);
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
  FormatText(room, size, "?");
}

bool ParseFuzzStep(const char* line, const FuzzModuleFacts& facts, FuzzStep* step, char* error,
                   size_t errorSize) {
  char words[6][32] = {};
  const int count = sscanf(line, "%31s %31s %31s %31s %31s %31s", words[0], words[1], words[2],
                           words[3], words[4], words[5]);
  char extra[2];
  const bool tooLong =
      sscanf(line, "%*s %*s %*s %*s %*s %*s %1s", extra) == 1 || strlen(line) > 6 * 32;
  *step = FuzzStep();
  bool known = false;
  for (const OperationName& name : operationWords) {
    if (count >= 1 && !strcmp(words[0], name.word)) {
      step->operation = name.operation;
      known = true;
    }
  }
  bool valid = known && !tooLong;
  const bool onInstance = valid && step->operation != OpDevice && step->operation != OpService;
  if (onInstance) valid = count >= 2 && ParseInstance(words[1], &step->instance);
  unsigned number = 0;
  char rest = 0;
  if (valid) {
    switch (step->operation) {
      case OpInitDll:
      case OpDependencyInit:
      case OpSave:
      case OpDelete:
        valid = count == 2;
        break;
      case OpConnect:
      case OpDisconnect: {
        valid = count >= 5 && !strcmp(words[2], "slot") &&
                sscanf(words[3], "%u%c", &number, &rest) == 1 && number < MaxFuzzSlots;
        step->slot = static_cast<uint8_t>(number);
        const int value = count == 6 && !strcmp(words[4], "Value")
                              ? FindName(words[5], valueNames, FuzzValueCount)
                              : -1;
        if (count == 5 && !strcmp(words[4], "null")) {
          step->operation = OpDisconnect;
        } else {
          valid = valid && value >= 0;
          step->value = static_cast<uint8_t>(value);
        }
        break;
      }
      case OpPass:
        valid = count == 3 && (!strcmp(words[2], "new-frame") || !strcmp(words[2], "same-frame"));
        step->flag = !strcmp(words[2], "new-frame");
        break;
      case OpDevice:
        valid = count == 2 && (!strcmp(words[1], "given-back") || !strcmp(words[1], "taken-away"));
        step->flag = !strcmp(words[1], "given-back");
        break;
      case OpService:
        valid = count == 2 && (!strcmp(words[1], "shared") || !strcmp(words[1], "withdrawn"));
        step->flag = !strcmp(words[1], "shared");
        break;
      case OpSetting: {
        int setting = -1;
        for (int i = 0; i < facts.settingCount; ++i) {
          if (!strcmp(words[2], facts.settingNames[i])) setting = i;
        }
        valid =
            count == 4 && setting >= 0 && (!strcmp(words[3], "true") || !strcmp(words[3], "false"));
        step->slot = static_cast<uint8_t>(setting);
        step->flag = !strcmp(words[3], "true");
        break;
      }
      case OpLoad: {
        const int damage = FindName(words[2], damageNames, FuzzDamageCount);
        valid = damage >= 0 && (damage == DamageNone
                                    ? count == 3
                                    : count == 4 && sscanf(words[3], "%u%c", &number, &rest) == 1 &&
                                          number <= 0xFFFF);
        step->value = static_cast<uint8_t>(damage);
        step->at = static_cast<uint16_t>(number);
        break;
      }
      case OpCopy:
      case OpAssign:
        valid = count == 4 && !strcmp(words[2], "from") && ParseInstance(words[3], &step->source);
        break;
      case FuzzOperationCount:
        valid = false;
        break;
    }
  }
  if (!valid) FormatText(error, errorSize, "not a host operation: \"%.80s\"", line);
  return valid;
}
