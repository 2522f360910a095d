// What comes back from a task's process, read into the task it runs and the tasks sent ahead.
#include "channel-host/harness/isolation/isolated_process.h"

#include <string.h>

#include "channel-host/harness/isolation/isolation_outcome.h"

namespace {

// The task whose answer came is done; the next sent ahead, if any, begins.
void TaskAnswered(RunningTask& running) {
  IsolatedTask& done = *running.task;
  done.outcome.ending = IsolatedAnswered;
  running.answered[running.answeredCount++] = &done;
  ++running.answers;
  memset(&running.streams, 0, sizeof running.streams);
  running.task = nullptr;
  if (running.aheadCount == 0) return;
  IsolatedTask& next = *running.ahead[0];
  --running.aheadCount;
  for (int i = 0; i < running.aheadCount; ++i) running.ahead[i] = running.ahead[i + 1];
  running.aheadBytes -= next.inputSize;
  running.task = &next;
  StartStreams(running.streams, next);
  running.streams.begun = true;
  next.outcome.tasksBefore = running.answers;
}

}  // namespace

void TakeResultBytes(RunningTask& running, const unsigned char* bytes, size_t count) {
  // A process that served its last task: nothing is its now.
  while (count > 0 && running.task) {
    const size_t taken = TakeFrameBytes(running.streams, *running.task, bytes, count);
    bytes += taken;
    count -= taken;
    if (running.streams.waitsForMore) TaskAnswered(running);
  }
}

void TakeOutputBytes(RunningTask& running, const unsigned char* bytes, size_t count) {
  // A process that served its last task: nothing is its now.
  if (running.task) TakeOutputBytes(running.streams, *running.task, bytes, count);
}

void EndRunning(RunningTask& running, IsolatedEnding ending, const char* endingText,
                const IsolationLimits& limits) {
  running.ended = true;
  if (!running.task) return;  // idle: it had answered every task it was given
  DescribeEnding(*running.task, running.streams, ending, endingText, limits);
}
