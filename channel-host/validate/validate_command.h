// `channel-host validate`: runs the conformance checks on a channel module.
#pragma once

inline constexpr const char ValidateHelp[] =
    "usage: channel-host validate MODULE [--only NAME[,NAME...]]... [--timeout SECONDS]\n"
    "                                    [--jobs N] [--json] [--junit FILE] [--allow-skips]\n"
    "       channel-host validate --list\n"
    "Runs conformance checks that hold for every channel module, one line each, then a summary.\n"
    "Each check runs in a process of its own, which loads the module: a crash, a hang, an early\n"
    "exit or memory run out fails that check only, and what the module writes is shown with it.\n"
    "\n"
    "  --only NAMES       run only the named checks (comma-separated; may be given again)\n"
    "  --timeout SECONDS  the time each check may take, 1 to 86400 (10)\n"
    "  --jobs N           how many checks run side by side, 1 to 256 (one per processor)\n"
    "  --json             print the results as JSON\n"
    "  --junit FILE       also write the results to FILE as JUnit XML\n"
    "  --allow-skips      a skipped check does not make the exit status non-zero\n"
    "  --list             print every check's name and what it asks of a module\n"
    "\n"
    "A skipped check is not a pass: the module was not checked there. Exit status: 0 when every\n"
    "check passes (or is skipped, with --allow-skips), 1 when one fails or is skipped, 2 when the\n"
    "file is not a module the host can use (the checks of its file still run) or an argument is\n"
    "wrong.\n";

// 0 when every check passes, 1 when one fails or (without --allow-skips) is skipped, 2 when the
// file is not a module the host can use or an argument is wrong.
int ValidateCommand(int count, char** arguments);
