// `channel-host validate`: runs the conformance checks on a channel module.
#pragma once

inline constexpr const char ValidateHelp[] =
    "usage: channel-host validate MODULE [--only NAME[,NAME...]]... [--json]\n"
    "Runs conformance checks that hold for every channel module, one line each, then a summary.\n"
    "\n"
    "  --only NAMES  run only the named checks (comma-separated; may be given more than once)\n"
    "  --json        print the results as JSON\n"
    "\n"
    "Exit status: 0 when every check passes, 1 when one fails, 2 when the module cannot be\n"
    "loaded at all or an argument is wrong.\n";

// 0 when every check passes, 1 when one fails, 2 when the module cannot be loaded at all or an
// argument is wrong.
int ValidateCommand(int count, char** arguments);
