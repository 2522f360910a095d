// The process's standard input, output and error as the system holds them: still open, and the
// same file. A module that closes or redirects one takes it from the host.
#pragma once

#include <stddef.h>

struct StandardStreams {
  struct Stream {
    bool open;
#if defined(_WIN32)
    void* handle;
#else
    unsigned long long device, inode;
    int flags;  // the file status flags: appending, non-blocking
#endif
  };
  Stream streams[3];

  void Take();
  // "standard output was closed", or false.
  bool Differs(const StandardStreams& later, char* what, size_t whatSize) const;
};
