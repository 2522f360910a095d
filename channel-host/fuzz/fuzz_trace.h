// A fuzz run's trace: each step, and under it the host calls it made, as text.
#pragma once

#include <stddef.h>
#include <stdlib.h>

struct FuzzTrace {
  FuzzTrace() = default;
  ~FuzzTrace() { free(text); }
  FuzzTrace(const FuzzTrace&) = delete;
  FuzzTrace& operator=(const FuzzTrace&) = delete;

  // Takes all the room a run's trace may have at once, so that the trace does not change what
  // the run's heap holds; what does not fit is dropped.
  void Reserve(size_t bytes);
  void Append(const char* bytes, size_t count);
  void Line(const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;

  char* text = nullptr;
  size_t size = 0;
  size_t room = 0;
  bool fixed = false;
};

// The most trace a run sends back.
inline constexpr size_t FuzzTraceRoom = 16UL << 20;
