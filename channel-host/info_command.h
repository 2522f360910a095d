// `channel-host info`: what a channel module tells the host about itself.
#pragma once

inline constexpr const char InfoHelp[] =
    "usage: channel-host info MODULE\n"
    "Loads MODULE as the host does and prints its type record, the file name that record implies,\n"
    "the dependencies its channel declares and its child slots.\n"
    "Exit status: 0, or 2 after a one-line error.\n";

// 0, or 2 after a one-line error when the module cannot be loaded or an argument is wrong.
int InfoCommand(int count, char** arguments);
