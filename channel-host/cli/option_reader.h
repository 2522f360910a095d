// One reader of a verb's arguments over the verb's table of options: flags, whole numbers, texts
// and values the verb reads itself, each row naming what it takes and where it goes, beside the
// one module file every verb is given.
#pragma once

#include <stddef.h>

enum class OptionKind {
  Flag,         // sets `flag` to `flagValue`
  WholeNumber,  // a number from `least` to `most`, read as the C library reads one, into `number`
  Digits,       // a number from 0 to `most`, decimal digits only (as a replay file writes a seed)
  Text,         // the value as given, into `text`
  Read,         // the value handed to `read`
};

// Takes an option's value into `context`; false, with why in `error`.
using OptionValueReader = bool (*)(const char* value, void* context, char* error, size_t errorSize);

struct Option {
  const char* name;
  OptionKind kind;
  bool* flag = nullptr;
  bool flagValue = true;
  int* number = nullptr;
  unsigned long* digits = nullptr;
  long least = 0;
  unsigned long most = 0;
  const char* unit = "";  // " of MiB": "--memory needs a whole number of MiB from ..."
  const char** text = nullptr;
  OptionValueReader read = nullptr;
  void* context = nullptr;
  // What the option needs when no value follows it ("a file": "--replay needs a file"); null for
  // the table's word, or, without one, the value read as empty.
  const char* needs = nullptr;
  bool emptyIsMissing = false;
  bool* given = nullptr;  // set once the option is given
};

inline Option FlagOption(const char* name, bool* flag, bool value = true) {
  Option option{name, OptionKind::Flag};
  option.flag = flag;
  option.flagValue = value;
  return option;
}

inline Option WholeNumberOption(const char* name, int least, int most, int* number,
                                const char* unit = "") {
  Option option{name, OptionKind::WholeNumber};
  option.least = least;
  option.most = static_cast<unsigned long>(most);
  option.number = number;
  option.unit = unit;
  return option;
}

inline Option DigitsOption(const char* name, unsigned long most, unsigned long* digits) {
  Option option{name, OptionKind::Digits};
  option.most = most;
  option.digits = digits;
  return option;
}

inline Option TextOption(const char* name, const char** text, const char* needs = nullptr) {
  Option option{name, OptionKind::Text};
  option.text = text;
  option.needs = needs;
  return option;
}

inline Option ReadOption(const char* name, OptionValueReader read, void* context,
                         const char* needs = nullptr) {
  Option option{name, OptionKind::Read};
  option.read = read;
  option.context = context;
  option.needs = needs;
  return option;
}

// A verb's options, and what each that takes a value needs when none follows it ("a value"),
// unless its row says; null: the value is then read as empty.
struct OptionTable {
  Option* options;
  int count;
  const char* valueNeeded;
};

// Reads `arguments` by `table`, in order, up to the first that is wrong, and the one word that is
// no option into `modulePath`; false, with a one-line reason in `error`.
bool ReadOptions(int count, char** arguments, const OptionTable& table, const char** modulePath,
                 char* error, size_t errorSize);
