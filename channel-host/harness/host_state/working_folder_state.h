// The process's working folder as the host state keeps it: a fingerprint of its whole path, which
// any change of folder changes, and the path for a message when it fits.
#pragma once

#include <stddef.h>

struct WorkingFolderState {
  unsigned long long fingerprint;
  bool shownWhole;  // `shown` holds the whole path
  char shown[512];

  void Take();
  bool operator==(const WorkingFolderState& other) const {
    return fingerprint == other.fingerprint;
  }
  // The folder for a message: its path, or words when it is too long to show here.
  const char* Shown() const { return shownWhole ? shown : "a folder of a path too long to show"; }
};
