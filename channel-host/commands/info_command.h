// `channel-host info`: what a channel module tells the host about itself.
#pragma once

inline constexpr const char InfoHelp[] =
    "usage: channel-host info MODULE\n"
    "Loads MODULE as the host does, in a process of its own, and prints its type record, the file\n"
    "name that record implies, the dependencies its channel declares and its child slots.\n"
    "Exit status: 0, or 2 after a one-line error.\n";

// 0, or 2 after a one-line error when the module cannot be loaded or an argument is wrong.
int InfoCommand(int count, char** arguments);

// The work of describing a module, in a process of its own; its word: MODULE_PATH.
struct IsolatedWork;
extern const IsolatedWork infoWork;
