// The process's environment variables, as a copy of each NAME=value: what a module that sets,
// changes or removes one leaves for the host and every library in the process.
#pragma once

#include <stddef.h>

struct EnvironmentState {
  // Room for the environment of any real process; past it variables are known by a checksum.
  static const size_t Room = 32768;
  char entries[Room];  // NAME=value texts one after another, each ending in NUL
  size_t used;
  unsigned long long beyondRoom;  // the checksum of those that did not fit

  void Take();
  // "the environment variable TZ went from unset to \"UTC\"", or false.
  bool Differs(const EnvironmentState& later, char* what, size_t whatSize) const;

 private:
  void Add(const char* entry);
  // The value of the variable named like `entry` (up to its '='), or null.
  const char* ValueOf(const char* entry) const;
};
