// The call into the module that the harness is making now, so that what the module does to its
// heap meanwhile is told by the call it came in: InitDLL, the pass of frame 3, a copy.
#pragma once

#include <stddef.h>

struct HostCall {
  const char* name = nullptr;  // null: the harness is in no call it named
  unsigned long frame = 0;     // for a pass, the frame it ran in; else 0
};

// Names the call for its life; calls nest, and the innermost one is current.
class InHostCall {
 public:
  explicit InHostCall(const char* name, unsigned long frame = 0);
  ~InHostCall();
  InHostCall(const InHostCall&) = delete;
  InHostCall& operator=(const InHostCall&) = delete;

 private:
  HostCall outer;
};

// The pass in the frame the engine is in now.
struct InPass : InHostCall {
  InPass();
};

HostCall CurrentHostCall();

// "InitDLL", "the pass of frame 3"; "a call into the module" for one the harness did not name.
void DescribeHostCall(const HostCall& call, char* room, size_t size);
