// The text of a task's outcome when it has no result: how its process ended, as one line.
#pragma once

#include "channel-host/harness/isolation/isolation_frames.h"
#include "channel-host/harness/isolation/process_isolation.h"

// The outcome of a process that ended: answered when its result arrived whole; otherwise a crash
// its process described, or `endingText` ("crashed: Aborted (signal 6)", "ended without a result
// (exit status 1)"), said to be out of memory when its process said it was near the limit.
void DescribeEnding(IsolatedTask& task, const IsolatedStreams& streams, IsolatedEnding ending,
                    const char* endingText, const IsolationLimits& limits);

void MarkTimedOut(IsolatedOutcome& outcome, const IsolationLimits& limits);
void MarkInterrupted(IsolatedOutcome& outcome);

// A process that used this much of its memory limit and ended without a result ran out of it.
inline bool NearMemoryLimit(unsigned long long peakBytes, const IsolationLimits& limits) {
  const unsigned long long limit = static_cast<unsigned long long>(limits.memoryMegabytes) << 20;
  return limits.memoryMegabytes && peakBytes >= limit / 4 * 3;
}
