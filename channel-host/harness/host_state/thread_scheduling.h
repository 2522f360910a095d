// How the system schedules the calling thread, the host's own: its priority and the processors
// it may run on.
#pragma once

#include <stddef.h>

struct ThreadScheduling {
  int priority;  // natively the thread's nice value, on Windows its base priority
#if defined(_WIN32)
  unsigned long affinity;  // one bit a processor
#else
  int policy;
  unsigned long affinity[16];  // one bit a processor, for up to 1024
#endif

  void Take();
  // "the calling thread's priority went from nice 0 to nice 19", or false.
  bool Differs(const ThreadScheduling& later, char* what, size_t whatSize) const;
};

// The processors in a mask of `words` words, as "0-3,8", cut to `size`.
void FormatProcessors(const unsigned long* mask, int words, char* room, size_t size);
