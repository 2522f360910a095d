// Who handles the process's faults: natively the action of every standard signal; on Windows the
// unhandled-exception filter, the vectored exception handlers and the error mode. A module that
// replaces them takes the host's crash reporting from it.
#pragma once

#include <stddef.h>

struct ExceptionHandlers {
#if defined(_WIN32)
  void* unhandledFilter;
  int vectoredHandlers;  // -1 when they cannot be counted
  unsigned errorMode;
#else
  // The standard signals; the real-time ones above them are the C library's and the program's.
  static const int Signals = 32;
  void* actions[Signals];  // each signal's handler, or SIG_DFL or SIG_IGN
  unsigned long flags[Signals];
#endif

  void Take();
  // "the handler of SIGSEGV was replaced", or false.
  bool Differs(const ExceptionHandlers& later, char* what, size_t whatSize) const;
};
