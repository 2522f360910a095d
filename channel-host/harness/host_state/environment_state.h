// The process's environment variables, as a copy of each NAME=value: what a module that sets,
// changes or removes one leaves for the host and every library in the process.
#pragma once

#include <stddef.h>

struct EnvironmentState {
  // Room for the environment of any real process; past it a variable is known by the checksum.
  static const size_t Room = 32768;
  char entries[Room];  // NAME=value texts one after another, each ending in NUL
  size_t used;
  bool whole;  // every variable is in `entries`
  unsigned long long checksum;

  void Take();
  // "the environment variable TZ went from unset to \"UTC\"", or false.
  bool Differs(const EnvironmentState& later, char* what, size_t whatSize) const;

 private:
  void Add(const char* entry);
  // The value of the variable named like `entry` (up to its '='), or null.
  const char* ValueOf(const char* entry) const;
};
