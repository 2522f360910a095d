// `channel-host dump`: the channels of a channel file and each block's tag, size and payload.
#pragma once

inline constexpr const char DumpHelp[] =
    "usage: channel-host dump FILE [--json]\n"
    "Reads FILE as the host reads a channel file, checked whole first, and prints each channel's\n"
    "type GUID and name, and each of its blocks: tag, payload size, and the payload in hex and as\n"
    "text (bytes other than printable ASCII as '.'), the first 256 bytes of each.\n"
    "\n"
    "  --json  the same as one JSON object\n"
    "\n"
    "Exit status: 0, or 2 after a one-line error.\n";

// 0, or 2 after a one-line error when the file is not a readable channel file or an argument is
// wrong.
int DumpCommand(int count, char** arguments);
