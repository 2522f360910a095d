// The signals the calling thread blocks: a module that blocks one and leaves it so takes from the
// host what it meant to catch (an interrupt, a child's end). Natively only: Windows has no mask.
#pragma once

#include <stddef.h>

struct SignalMask {
  unsigned long long blocked;  // bit n-1 for signal n, of the first 64

  void Take();
  // "the calling thread's signal mask now blocks SIGINT", or false.
  bool Differs(const SignalMask& later, char* what, size_t whatSize) const;
};
