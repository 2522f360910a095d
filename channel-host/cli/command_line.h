// What every command of channel-host shares: its usage text, --help, and the one-line error
// for a wrong argument.
#pragma once

inline constexpr int ExitWrongUse = 2;

struct Command {
  const char* name;
  // The usage lines and the description that `--help` prints.
  const char* help;
  int (*run)(int count, char** arguments);
};

// The commands, in the order help lists them, and the one named so (null when none is).
extern const Command commands[];
extern const int commandCount;
const Command* FindCommand(const char* name);

// Whether an argument asks for help: --help or -h.
bool AsksForHelp(int count, char** arguments);

// Prints "channel-host: MESSAGE (see channel-host COMMAND --help)" on standard error and returns
// ExitWrongUse; `command` null points at channel-host --help.
int WrongUse(const char* command, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// `text` as a JSON string, quoted and escaped, on standard output.
void PrintJsonText(const char* text);
