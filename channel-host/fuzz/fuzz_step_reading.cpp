// A host call read back from its text, strictly: what FormatFuzzStep writes, with numbers in
// their ranges and slots and settings the module has, and nothing else.
#include <string.h>

#include "channel-host/cli/whole_number.h"
#include "channel-host/fuzz/fuzz_steps.h"
#include "channel-host/fuzz/setting_value.h"
#include "channel-host/harness/channel_rules/block_override.h"
#include "channel-host/harness/channel_rules/declared_slots.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/shown_text.h"

namespace {

// Turns one line of text into a FuzzStep, or into a message in `error`. StepWords copies the line
// and cuts it at its spaces; StepReader picks the operation by the first word, then has a helper
// check each later part and fill the step's field for it. A helper that refuses writes the message
// and returns false, so the checks chain with && and || and the first refusal ends the reading.
// The step is reset first and filled as words are accepted, so after a false return it may be
// partly filled.
struct OperationName {
  FuzzOperation operation;
  const char* word;
};

// OpDisconnect and OpInitDllNoMemory have no row: they share their first word with OpConnect and
// OpInitDll, and Read switches to them on a later word.
const OperationName operationWords[] = {
    {OpInitDll, "InitDLL"},      {OpDependencyInit, "DoDependencyInit"},
    {OpConnect, "ConnectChild"}, {OpPass, "CallChannel"},
    {OpDevice, "device"},        {OpService, "DirectGraphics"},
    {OpSetting, "Set"},          {OpSave, "SaveChannel"},
    {OpLoad, "LoadChannel"},     {OpCopy, "CopyConstruct"},
    {OpAssign, "Assign"},        {OpDelete, "delete"},
};

// The longest form has six words: "ConnectChild #0 slot 1 Value nan".
const int MaxWords = 6;
// Without the terminator, for which `text` has one byte more.
const size_t MaxLine = 255;

// One line cut into its words, each separated from the next by one space, as they are written.
class StepWords {
 public:
  explicit StepWords(const char* line) {
    // Leaves `count` at 0, which Read refuses before it looks at any word.
    if (strlen(line) > MaxLine) return;
    memcpy(text, line, strlen(line) + 1);
    // A doubled space makes an empty word rather than being skipped: "delete  #0" becomes
    // "delete", "" and "#0", and the empty word is then refused as an instance.
    for (char* at = text;;) {
      // Tested before the store, so a seventh word is never written past the end of `words`.
      if (count == MaxWords) {
        count = 0;  // too many words
        return;
      }
      words[count++] = at;
      at = strchr(at, ' ');
      if (!at) return;
      *at++ = '\0';
    }
  }

  int count = 0;  // 0: not a line of words
  // These point into this object's own `text`, so a copied StepWords would still point into the
  // one it was copied from.
  const char* words[MaxWords] = {};

 private:
  char text[MaxLine + 1];
};

class StepReader {
 public:
  StepReader(const char* line, const FuzzModuleFacts& facts, char* error, size_t errorSize)
      : line(line), words(line), facts(facts), error(error), errorSize(errorSize) {}

  bool Read(FuzzStep& step);

 private:
  const char* Word(int index) const { return words.words[index]; }
  bool Is(int index, const char* word) const { return !strcmp(Word(index), word); }
  // Returns false so that `condition || NotAnOperation()` both writes the message and gives the
  // result.
  bool NotAnOperation() {
    FormatText(error, errorSize, "not a host operation: \"%s\"", ShownText(line).text);
    return false;
  }
  bool Instance(int index, uint8_t& instance);
  bool Slot(int index, uint8_t& slot);
  bool Value(int index, uint8_t& value);
  bool Setting(int index, FuzzStep& step);
  bool Damage(int index, FuzzStep& step);
  // `flag` from the word at `index`: `yes` sets it, `no` clears it.
  bool Choice(int index, const char* yes, const char* no, uint8_t& flag) {
    if (!Is(index, yes) && !Is(index, no)) return NotAnOperation();
    flag = Is(index, yes);
    return true;
  }

  const char* line;
  StepWords words;
  const FuzzModuleFacts& facts;
  char* error;
  size_t errorSize;
};

// The position of `word` among the names, or -1. That position is itself what the step stores, as
// a value's index or as a FuzzDamage.
int FindName(const char* word, const char* (*name)(int), int count) {
  for (int i = 0; i < count; ++i) {
    if (!strcmp(word, name(i))) return i;
  }
  return -1;
}

bool StepReader::Instance(int index, uint8_t& instance) {
  const char* word = Word(index);
  unsigned long number = 0;
  if (word[0] != '#') return NotAnOperation();
  // Skips the '#'. The highest instance is 3, so "#4" gets the range message, while a "4" without
  // its '#' has already been refused as no operation.
  if (!ReadWholeNumber(word + 1, MaxFuzzInstances - 1, &number)) {
    FormatText(error, errorSize, "instance %s is not 0 to %d", ShownText(word).text,
               MaxFuzzInstances - 1);
    return false;
  }
  instance = static_cast<uint8_t>(number);
  return true;
}

bool StepReader::Slot(int index, uint8_t& slot) {
  const int declared = facts.slotCount;
  unsigned long number = 0;
  // The test for a declared slot has to come first: with none declared, `declared - 1` is -1,
  // which as an unsigned long is the largest number there is and would rule out no slot.
  if (declared > 0 &&
      ReadWholeNumber(Word(index), static_cast<unsigned long>(declared - 1), &number)) {
    slot = static_cast<uint8_t>(number);
    return true;
  }
  char slots[32];
  DescribeDeclaredSlots(declared, slots, sizeof slots);
  FormatText(error, errorSize, "the module's channel has no child slot %s: it declares %s",
             ShownText(Word(index)).text, slots);
  return false;
}

bool StepReader::Value(int index, uint8_t& value) {
  // Compared as text, not as a number: "0.50" is refused although 0.5 is in the list.
  const int found = FindName(Word(index), FuzzValueName, FuzzValueCount);
  if (found < 0) {
    char names[200] = "";
    for (int i = 0; i < FuzzValueCount; ++i) {
      FormatText(names + strlen(names), sizeof names - strlen(names), "%s%s", i ? ", " : "",
                 FuzzValueName(i));
    }
    FormatText(error, errorSize, "Value %s is not one of %s", ShownText(Word(index)).text, names);
    return false;
  }
  value = static_cast<uint8_t>(found);
  return true;
}

bool StepReader::Setting(int index, FuzzStep& step) {
  const char* word = Word(index);
  const char* equals = strchr(word, '=');
  // Without an '=' the whole word is taken as the tag, so that the message can still show it.
  const size_t tagLength = equals ? static_cast<size_t>(equals - word) : strlen(word);
  // Six bytes a setting: four characters of tag and two of separator. The first has no separator,
  // which leaves room for the terminator.
  char names[MaxFuzzSettings * 6] = "";
  int found = -1;
  for (int i = 0; i < facts.settingCount; ++i) {
    const char* tag = facts.settings[i].tag;
    // The lengths must match too, or "SM=7f" would be taken for the tag SMPL. The loop goes on
    // after a match, but `names` is used only when there was none.
    if (strlen(tag) == tagLength && !strncmp(word, tag, tagLength)) found = i;
    FormatText(names + strlen(names), sizeof names - strlen(names), "%s%s", i ? ", " : "", tag);
  }
  if (found < 0) {
    char tag[ShownTextLimit];
    FormatText(tag, sizeof tag, "%.*s", static_cast<int>(tagLength), word);
    if (facts.settingCount == 0) {
      FormatText(error, errorSize, "setting %s: the module saves no setting fuzz can set",
                 ShownText(tag).text);
    } else {
      FormatText(error, errorSize, "setting %s is not one of the module's: %s", ShownText(tag).text,
                 names);
    }
    return false;
  }
  const FuzzSetting& setting = facts.settings[found];
  // Sized by the line and not by MaxFuzzSettingSize, because the payload is parsed before its size
  // is compared with the setting's.
  unsigned char payload[MaxLine / 2];  // a word's digits are within its line
  BlockOverride block;
  char why[160];
  // `block` is read only once the parse has succeeded. `why` is not passed on: one message, giving
  // the size and form wanted, serves both failures.
  if (!ParseBlockOverride(word, payload, &block, why, sizeof why) || block.size != setting.size) {
    FormatText(error, errorSize, "the payload of %s is %lu byte%s, each two hex digits, not \"%s\"",
               setting.tag, setting.size, setting.size == 1 ? "" : "s",
               ShownText(equals ? equals + 1 : "").text);
    return false;
  }
  // A step has four bytes for a setting's value, so a longer payload fits only as a repetition:
  // 01020102 does, as 0102 twice, but 0102030405060708 does not.
  if (!SetSettingPayload(step, block.payload, block.size)) {
    FormatText(error, errorSize,
               "the payload of %s is a value of 1, 2 or 4 bytes repeated, not \"%s\"", setting.tag,
               ShownText(equals + 1).text);
    return false;
  }
  step.slot = static_cast<uint8_t>(found);
  return true;
}

bool StepReader::Damage(int index, FuzzStep& step) {
  const int damage = FindName(Word(index), FuzzDamageName, FuzzDamageCount);
  if (damage < 0) return NotAnOperation();
  step.value = static_cast<uint8_t>(damage);
  // "intact" has to be the last word, since it has no place to fall; every other damage is
  // followed by exactly one number.
  if (damage == DamageNone) return words.count == index + 1 || NotAnOperation();
  if (words.count != index + 2) return NotAnOperation();
  unsigned long at = 0;
  // The range of the 16-bit `at`, so the cast below loses nothing.
  if (!ReadWholeNumber(Word(index + 1), 0xFFFF, &at)) {
    FormatText(error, errorSize, "%s %s is not 0 to 65535", Word(index),
               ShownText(Word(index + 1)).text);
    return false;
  }
  step.at = static_cast<uint16_t>(at);
  return true;
}

bool StepReader::Read(FuzzStep& step) {
  // Fields the line does not mention are left zero.
  step = FuzzStep();
  const int count = words.count;
  const OperationName* named = nullptr;
  for (const OperationName& name : operationWords) {
    // The count is tested first because the first word is null when the line was refused.
    if (count >= 1 && Is(0, name.word)) named = &name;
  }
  if (!named) return NotAnOperation();
  step.operation = named->operation;
  switch (step.operation) {
    // These two act on the host and name no instance, so they are read before the second word is
    // taken as one.
    case OpDevice:
      return (count == 2 || NotAnOperation()) && Choice(1, "given-back", "taken-away", step.flag);
    case OpService:
      return (count == 2 || NotAnOperation()) && Choice(1, "shared", "withdrawn", step.flag);
    default:
      break;
  }
  if (count < 2) return NotAnOperation();
  if (!Instance(1, step.instance)) return false;
  switch (step.operation) {
    case OpInitDll:
      if (count == 3 && Is(2, "no-memory")) {
        step.operation = OpInitDllNoMemory;
        return true;
      }
      return count == 2 || NotAnOperation();
    case OpDependencyInit:
    case OpSave:
    case OpDelete:
      return count == 2 || NotAnOperation();
    case OpConnect:
      // Five words end in "null" and six in "Value" and a name. The count comes first in each
      // test, so Is is not given a null word.
      if (!(count == 5 && Is(2, "slot") && Is(4, "null")) &&
          !(count == 6 && Is(2, "slot") && Is(4, "Value"))) {
        return NotAnOperation();
      }
      if (!Slot(3, step.slot)) return false;
      if (count == 5) {
        step.operation = OpDisconnect;
        return true;
      }
      return Value(5, step.value);
    case OpPass:
      return (count == 3 || NotAnOperation()) && Choice(2, "new-frame", "same-frame", step.flag);
    case OpSetting:
      return (count == 3 || NotAnOperation()) && Setting(2, step);
    case OpLoad:
      // Only the damage word is required here; Damage checks the full count, which depends on
      // which damage it is.
      return (count >= 3 || NotAnOperation()) && Damage(2, step);
    case OpCopy:
    case OpAssign:
      // The source is held to the range of instances only; whether that instance has been made is
      // not known from one line.
      return (count == 4 && Is(2, "from")) ? Instance(3, step.source) : NotAnOperation();
    default:
      return NotAnOperation();
  }
}

}  // namespace

// The reader keeps `line`, `facts` and `error` without copying them, which holds because it lives
// only for this one expression.
bool ParseFuzzStep(const char* line, const FuzzModuleFacts& facts, FuzzStep* step, char* error,
                   size_t errorSize) {
  return StepReader(line, facts, error, errorSize).Read(*step);
}
