// How the C library buffers the standard streams: a module that makes one unbuffered, or gives it
// a buffer of its own (one inside an instance, freed with it), leaves the host's output to it.
// Only what a program sets is compared: the library takes its own buffer at the first write.
#pragma once

#include <stddef.h>

struct StreamBuffering {
  struct Buffering {
    bool unbuffered;
    bool lineBuffered;
    bool given;          // a buffer the program gave, not the C library's
    const void* buffer;  // null: none yet
    size_t size;
  };
  Buffering streams[3];  // stdin, stdout, stderr

  void Take();
  // "stdout's buffer went from the C library's to 4096 bytes at 0x...", or false.
  bool Differs(const StreamBuffering& later, char* what, size_t whatSize) const;
};
