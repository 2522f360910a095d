// `channel-host new-module`: a ready folder for a new channel module of the author's own.
#pragma once

inline constexpr const char NewModuleHelp[] =
    "usage: channel-host new-module NAME [--dir DIR]\n"
    "Makes the folder DIR (NAME unless given; it must be new or empty) for a channel module\n"
    "called NAME, with a type GUID of its own from the system's random source:\n"
    "  CMakeLists.txt            builds it with the SDK (add_channel_module), with its tests:\n"
    "                            validate and a short fuzz\n"
    "  NAME.cpp                  the module as the authors' guide has it: the entry points, one\n"
    "                            Value slot, a setting of four bytes kept through wide_setting.h\n"
    "                            and copy operations marked CHANNEL_COPY_OPERATION\n"
    "  ci/check.sh               builds both sides the SDK holds (native, and the Windows DLL\n"
    "                            under Wine) and runs their tests; CHANNEL_SDK names the SDK\n"
    "  .github/workflows/check.yml  a CI workflow that runs ci/check.sh\n"
    "NAME is the module's type name and its C++ class: a letter, then letters, digits or _.\n"
    "Exit status: 0, or 2 after a one-line error.\n";

// 0, or 2 after a one-line error when an argument is wrong or the folder cannot be made.
int NewModuleCommand(int count, char** arguments);
