// The text of a task's outcome when it has no result.
#include "channel-host/harness/isolation/isolation_outcome.h"

#include <string.h>

#include "channel-host/harness/isolation/interrupts.h"
#include "veltrane/base/format_text.h"

void DescribeEnding(IsolatedTask& task, const IsolatedStreams& streams, IsolatedEnding ending,
                    const char* endingText, const IsolationLimits& limits) {
  IsolatedOutcome& outcome = task.outcome;
  if (streams.resultComplete) {
    outcome.ending = IsolatedAnswered;
    return;
  }
  char described[sizeof outcome.reason];
  if (streams.crash[0]) {
    FormatText(described, sizeof described, "crashed: %s", streams.crash);
    ending = IsolatedCrashed;
  } else {
    FormatText(described, sizeof described, "%s", endingText);
  }
  if (streams.nearMemoryLimit) {
    FormatText(outcome.reason, sizeof outcome.reason, "ran out of memory (%u MiB), then %s",
               limits.memoryMegabytes, described);
    outcome.ending = IsolatedOutOfMemory;
  } else {
    FormatText(outcome.reason, sizeof outcome.reason, "%s", described);
    outcome.ending = ending;
  }
}

void DescribeFailureOnFile(const char* who, const IsolatedOutcome& outcome, int timeoutSeconds,
                           char* room, size_t size) {
  const char* crashed = "crashed: ";
  switch (outcome.ending) {
    case IsolatedTimedOut:
      FormatText(room, size, "%s did not finish with this file within %d s", who, timeoutSeconds);
      return;
    case IsolatedCrashed:
      FormatText(room, size, "%s crashed on this file: %s", who,
                 strncmp(outcome.reason, crashed, strlen(crashed)) == 0
                     ? outcome.reason + strlen(crashed)
                     : outcome.reason);
      return;
    case IsolatedOutOfMemory:
      FormatText(room, size, "%s ran out of memory on this file: %s", who, outcome.reason);
      return;
    default:
      FormatText(room, size, "%s failed on this file: %s", who, outcome.reason);
  }
}

void MarkTimedOut(IsolatedOutcome& outcome, const IsolationLimits& limits) {
  outcome.ending = IsolatedTimedOut;
  FormatText(outcome.reason, sizeof outcome.reason, "timed out after %d s", limits.timeoutSeconds);
}

void MarkInterrupted(IsolatedOutcome& outcome) {
  outcome = IsolatedOutcome();
  outcome.ending = IsolatedInterrupted;
  FormatText(outcome.reason, sizeof outcome.reason, "not ended: interrupted by %s",
             InterruptName());
}
