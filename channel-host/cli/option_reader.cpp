// The one parser of every verb's options, over the verb's table.
#include "channel-host/cli/option_reader.h"

#include <string.h>

#include "channel-host/cli/whole_number.h"
#include "veltrane/base/format_text.h"

namespace {

// Names must match exactly, and the first row wins if two share a name.
const Option* FindOption(const OptionTable& table, const char* name) {
  for (int i = 0; i < table.count; ++i) {
    if (!strcmp(table.options[i].name, name)) return &table.options[i];
  }
  return nullptr;
}

// Returns false in every case, so a caller can report and fail in one statement. With unit " of
// MiB", least 1 and most 64, it reads "needs a whole number of MiB from 1 to 64".
bool WholeNumberWanted(const Option& option, const char* value, char* error, size_t errorSize) {
  FormatText(error, errorSize, "%s needs a whole number%s from %ld to %lu, not \"%s\"", option.name,
             option.unit, option.least, option.most, value);
  return false;
}

bool TakeValue(const Option& option, const char* value, char* error, size_t errorSize) {
  switch (option.kind) {
    case OptionKind::WholeNumber:
      // WholeNumberOption takes both bounds as int, so for its rows these casts lose nothing.
      if (!ReadWholeArgument(value, static_cast<int>(option.least), static_cast<int>(option.most),
                             option.number)) {
        return WholeNumberWanted(option, value, error, errorSize);
      }
      return true;
    case OptionKind::Digits:
      if (!ReadWholeNumber(value, option.most, option.digits)) {
        return WholeNumberWanted(option, value, error, errorSize);
      }
      return true;
    // Stores the pointer, not a copy, so the argument's text must outlive its use.
    case OptionKind::Text:
      *option.text = value;
      return true;
    case OptionKind::Read:
      return option.read(value, option.context, error, errorSize);
    // Flags leave the switch for the shared assignment below and ignore the value.
    case OptionKind::Flag:
      break;
  }
  *option.flag = option.flagValue;
  return true;
}

}  // namespace

// Options read before a wrong argument keep the values they stored, so a caller should not rely on
// them after false.
bool ReadOptions(int count, char** arguments, const OptionTable& table, const char** modulePath,
                 char* error, size_t errorSize) {
  for (int i = 0; i < count; ++i) {
    const char* argument = arguments[i];
    const Option* option = FindOption(table, argument);
    if (!option && argument[0] == '-') {
      FormatText(error, errorSize, "unknown option \"%s\"", argument);
      return false;
    }
    // A modulePath that is already set on entry counts as the one module, so it must start null.
    if (!option && *modulePath) {
      FormatText(error, errorSize, "one module at a time: \"%s\" is one too many", argument);
      return false;
    }
    if (!option) {
      *modulePath = argument;
      continue;
    }
    // Set before the value is read, so it is true even if that value is then refused.
    if (option->given) *option->given = true;
    const char* value = "";
    if (option->kind != OptionKind::Flag) {
      // A following word counts as the value even if it starts with a dash; an empty one is
      // refused only under emptyIsMissing, and only if there is a needs text to report.
      const bool follows = i + 1 < count && (!option->emptyIsMissing || arguments[i + 1][0]);
      const char* needs = option->needs ? option->needs : table.valueNeeded;
      if (!follows && needs) {
        FormatText(error, errorSize, "%s needs %s", argument, needs);
        return false;
      }
      // Advancing i consumes the value, so the loop doesn't take it for an option or the module.
      // With nothing left, value stays empty.
      if (i + 1 < count) value = arguments[++i];
    }
    if (!TakeValue(*option, value, error, errorSize)) return false;
  }
  return true;
}
