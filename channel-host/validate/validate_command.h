// `channel-host validate`: runs the conformance checks on a channel module.
#pragma once

inline constexpr const char ValidateHelp[] =
    "usage: channel-host validate MODULE [--only NAME[,NAME...]]... [--timeout SECONDS] [--json]\n"
    "       channel-host validate --list\n"
    "Runs conformance checks that hold for every channel module, one line each, then a summary.\n"
    "Each check runs in a process of its own: a crash, a hang or an early exit fails that check\n"
    "only.\n"
    "\n"
    "  --only NAMES       run only the named checks (comma-separated; may be given again)\n"
    "  --timeout SECONDS  the time each check may take, 1 to 86400 (10)\n"
    "  --json             print the results as JSON\n"
    "  --list             print every check's name and what it asks of a module\n"
    "\n"
    "Exit status: 0 when every check passes, 1 when one fails, 2 when the module cannot be\n"
    "loaded at all (the checks of its file still run) or an argument is wrong.\n";

// 0 when every check passes, 1 when one fails, 2 when the module cannot be loaded at all or an
// argument is wrong.
int ValidateCommand(int count, char** arguments);
