/*
 * Runs tasks in processes of their own, several at once, and turns what each sends back into an
 * outcome. A child sends frames, a header and then its payload, with WriteFrame; TakeResultBytes
 * puts them together again, and TakeOutputBytes keeps the start of what was printed. Both gather
 * into the task's IsolatedStreams and outcome, from which DescribeEnding settles how it ended.
 * RunIsolatedTasks schedules it all: it starts processes, waits, moves deadlines, kills those that
 * are late and hands ended tasks to the callback.
 */
#include "process_isolation.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "../../veltrane/format_text.h"
#include "interrupts.h"
#include "isolated_process.h"

// Must run before a task's first bytes arrive, because the Take functions carry on from the
// positions kept in streams.
void StartStreams(IsolatedStreams& streams, IsolatedTask& task) {
  memset(&streams, 0, sizeof streams);
  task.outcome = IsolatedOutcome();
}

namespace {

// Acts on a frame whose payload is complete, then clears headerGot so that the next byte begins a
// new header. The memory and begun flags, once set, stay set for the task.
void FinishFrame(IsolatedStreams& streams, IsolatedTask& task) {
  streams.nearMemoryLimit |= streams.header.kind == MemoryFrame;
  streams.begun |= streams.header.kind == BegunFrame;
  if (streams.header.kind == ProgressFrame) {
    memcpy(&task.outcome.progress, streams.step, 4);
    ++streams.marks;
  }
  if (streams.header.kind == ResultFrame) {
    streams.resultComplete = true;
    // A result larger than the caller's room is cut: 100 bytes for a room of 64 give a resultSize
    // of 64.
    task.outcome.resultSize =
        streams.header.size < task.resultRoom ? streams.header.size : task.resultRoom;
  }
  streams.headerGot = 0;
}

}  // namespace

// Bytes may come cut at any point, even inside a header, so headerGot and payloadGot keep the
// position from one call to the next.
void TakeResultBytes(IsolatedStreams& streams, IsolatedTask& task, const unsigned char* bytes,
                     size_t count) {
  while (count > 0) {
    if (streams.headerGot < sizeof streams.header) {
      const size_t take = sizeof streams.header - streams.headerGot < count
                              ? sizeof streams.header - streams.headerGot
                              : count;
      memcpy(reinterpret_cast<unsigned char*>(&streams.header) + streams.headerGot, bytes, take);
      streams.headerGot += take;
      streams.payloadGot = 0;
      bytes += take;
      count -= take;
      // A frame without payload is finished here, or it would wait unfinished until more bytes
      // came.
      if (streams.headerGot == sizeof streams.header && streams.header.size == 0) {
        FinishFrame(streams, task);
      }
      continue;
    }
    const size_t left = streams.header.size - streams.payloadGot;
    const size_t take = left < count ? left : count;
    const bool result = streams.header.kind == ResultFrame;
    const bool step = streams.header.kind == ProgressFrame;
    // Payloads of every kind but result and progress go to the crash text.
    unsigned char* room = result ? static_cast<unsigned char*>(task.result)
                          : step ? streams.step
                                 : reinterpret_cast<unsigned char*>(streams.crash);
    const size_t roomSize = result ? task.resultRoom : step ? sizeof streams.step : MaxCrashText;
    // Bytes beyond the room are dropped but still counted below, so the next header is found where
    // it begins.
    if (streams.payloadGot < roomSize) {
      const size_t fits =
          roomSize - streams.payloadGot < take ? roomSize - streams.payloadGot : take;
      memcpy(room + streams.payloadGot, bytes, fits);
    }
    streams.payloadGot += take;
    bytes += take;
    count -= take;
    if (streams.payloadGot == streams.header.size) FinishFrame(streams, task);
  }
}

// Counts all the output but keeps only its first line, as printable ASCII: a tab becomes \x09, and
// a backslash is escaped too, so that it cannot be mistaken for an escape. A carriage return ends
// the line only once something is in it.
void TakeOutputBytes(IsolatedStreams& streams, IsolatedTask& task, const unsigned char* bytes,
                     size_t count) {
  IsolatedOutcome& outcome = task.outcome;
  outcome.outputBytes += count;
  const size_t room = sizeof outcome.outputFirstLine;
  for (size_t i = 0; i < count && !streams.firstLineDone; ++i) {
    const unsigned char c = bytes[i];
    if (c == '\n' || (c == '\r' && streams.firstLineUsed > 0)) {
      streams.firstLineDone = true;
      break;
    }
    char escaped[5] = {static_cast<char>(c), '\0'};
    if (c < 0x20 || c > 0x7e || c == '\\') FormatText(escaped, sizeof escaped, "\\x%02x", c);
    const size_t length = strlen(escaped);
    // An escape is kept whole or not at all, with a byte left for the NUL: in a room of 10 with 6
    // used, the 4 characters of \x09 no longer fit.
    if (streams.firstLineUsed + length >= room) {
      streams.firstLineDone = true;
      break;
    }
    memcpy(outcome.outputFirstLine + streams.firstLineUsed, escaped, length + 1);
    streams.firstLineUsed += length;
  }
}

// A complete result counts as an answer however the process ended afterwards. Otherwise crash text
// from the child overrides the ending passed in, and a memory notice turns either into out of
// memory, with the first description kept after "then".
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

IsolatedOutcome RunIsolatedOnWord(const IsolatedWork& work, const char* word, void* result,
                                  size_t resultRoom, const IsolationLimits& limits) {
  IsolatedTask task;
  task.work = &work;
  task.wordCount = 1;
  task.words = &word;
  task.result = result;
  task.resultRoom = resultRoom;
  RunIsolatedTasks(&task, 1, 1, limits);
  return task.outcome;
}

void DescribeFailureOnFile(const char* who, const IsolatedOutcome& outcome, int timeoutSeconds,
                           char* room, size_t size) {
  const char* crashed = "crashed: ";
  switch (outcome.ending) {
    case IsolatedTimedOut:
      FormatText(room, size, "%s did not finish with this file within %d s", who, timeoutSeconds);
      return;
    case IsolatedCrashed:
      // The reason may itself start with "crashed: ", which is skipped so that the message does
      // not say it twice.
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

namespace {

void MarkInterrupted(IsolatedOutcome& outcome) {
  outcome = IsolatedOutcome();
  outcome.ending = IsolatedInterrupted;
  FormatText(outcome.reason, sizeof outcome.reason, "not ended: interrupted by %s",
             InterruptName());
}

}  // namespace

// A payload of up to MaxCrashText bytes is joined to its header on the stack and passed on in one
// call, so building the frame takes no heap memory. A larger one follows its header in a second
// call.
bool WriteFrame(IsolatedFrameKind kind, const void* bytes, size_t size) {
  const IsolatedFrameHeader header = {kind, static_cast<uint32_t>(size)};
  if (size > MaxCrashText) {
    return WriteToResultPipe(&header, sizeof header) && WriteToResultPipe(bytes, size);
  }
  unsigned char frame[sizeof header + MaxCrashText];
  memcpy(frame, &header, sizeof header);
  // A frame without payload may pass null, which memcpy must not be given even for no bytes.
  if (size) memcpy(frame + sizeof header, bytes, size);
  return WriteToResultPipe(frame, sizeof header + size);
}

void MarkIsolatedProgress(unsigned step) {
  WriteFrame(ProgressFrame, &step, sizeof step);
}

namespace {
const unsigned* watchedStep;
}  // namespace

void WatchIsolatedStep(const unsigned* latest) {
  watchedStep = latest;
}

// The load is atomic because another thread may be writing the step; relaxed order gives a whole
// value but orders no other memory. Nothing is sent until WatchIsolatedStep has set an address.
void MarkWatchedStep() {
  if (watchedStep) MarkIsolatedProgress(__atomic_load_n(watchedStep, __ATOMIC_RELAXED));
}

// Tasks start in array order but may end in another. The running ones fill the first `active`
// entries of the array, without gaps.
void RunIsolatedTasks(IsolatedTask* tasks, int count, int jobs, const IsolationLimits& limits,
                      void (*ended)(IsolatedTask& task, void* context), void* context) {
  // Has room for every task, since more than `jobs` can run at once. At least one entry is asked
  // for, so null can only mean that memory ran out.
  RunningTask* running = static_cast<RunningTask*>(calloc(count > 0 ? count : 1, sizeof *running));
  if (!running) {
    for (int i = 0; i < count; ++i) {
      tasks[i].outcome = IsolatedOutcome();
      FormatText(tasks[i].outcome.reason, sizeof tasks[i].outcome.reason,
                 "no memory to run it in a process of its own");
      if (ended) ended(tasks[i], context);
    }
    return;
  }
  const long long limit = static_cast<long long>(limits.timeoutSeconds) * 1000;
  if (jobs < 1) jobs = 1;
  int next = 0, active = 0;
  SetIsolating(true);
  while ((next < count || active > 0) && !Interrupted()) {
    const long long now = Milliseconds();
    int holdingSlots = 0;
    // With several jobs a process holds a slot only for the first quarter of the limit, then runs
    // on while another starts: at a limit of 8000 ms, one started 2000 ms ago no longer counts.
    // With one job it holds the slot to its end, so tasks run strictly in turn.
    for (int i = 0; i < active; ++i) {
      holdingSlots += jobs == 1 || now - running[i].startedAt < limit / 4;
    }
    while (next < count && holdingSlots < jobs) {
      RunningTask& started = running[active];
      started.task = &tasks[next++];
      started.ended = started.begun = false;
      started.marksSeen = 0;
      started.startedAt = started.deadline = Milliseconds();
      // Until the work begins, the time is the process's start's (slow under load, under Wine).
      started.deadline += 2 * limit;
      StartStreams(started.streams, *started.task);
      // After a failed start `active` has not moved, so the next task takes over the same entry.
      if (!StartPlatformProcess(started, limits)) {
        if (ended) ended(*started.task, context);
        continue;
      }
      ++active;
      ++holdingSlots;
    }
    // The start loop leaves nothing running only when no task is left, so this ends the outer
    // loop.
    if (active == 0) continue;
    // Waits until the nearest deadline or, while tasks are still to start, until a process gives
    // up its slot, whichever is sooner.
    long long wait = limit;
    for (int i = 0; i < active; ++i) {
      const long long left = running[i].deadline - now;
      const long long untilFree = running[i].startedAt + limit / 4 - now;
      if (left < wait) wait = left;
      if (jobs > 1 && next < count && untilFree > 0 && untilFree < wait) wait = untilFree;
    }
    WaitForRunning(running, active, static_cast<int>(wait < 1 ? 1 : wait), limits);
    const long long after = Milliseconds();
    for (int i = 0; i < active;) {
      RunningTask& task = running[i];
      // The start's allowance is replaced, not extended: with a limit of 10 s, a process has 20 s
      // to report that it has begun and then 10 s from when that is seen here.
      if (!task.ended && task.streams.begun && !task.begun) {
        task.begun = true;
        task.deadline = after + limit;
      }
      // Marks are counted, so reporting the same step again also restarts the clock. A step
      // carrying IsolatedOwnStep has no deadline until the next mark.
      if (!task.ended && limits.timeoutPerStep && task.streams.marks != task.marksSeen) {
        task.marksSeen = task.streams.marks;
        task.deadline = task.task->outcome.progress & IsolatedOwnStep ? LLONG_MAX : after + limit;
      }
      // A process that ended during the wait is not called late, even when its deadline has
      // passed.
      if (!task.ended && after >= task.deadline) {
        KillPlatformProcess(task);
        task.task->outcome.ending = IsolatedTimedOut;
        FormatText(task.task->outcome.reason, sizeof task.task->outcome.reason,
                   "timed out after %d s", limits.timeoutSeconds);
        task.ended = true;
      }
      if (!task.ended) {
        ++i;
        continue;
      }
      if (ended) ended(*task.task, context);
      // The last entry fills the gap and i stays, so the moved process is still looked at in this
      // round.
      running[i] = running[--active];
    }
  }
  // Killed and unstarted tasks get an interrupted outcome in place of anything gathered so far,
  // and are not passed to `ended`; tasks that ended earlier keep theirs.
  if (Interrupted()) {
    for (int i = 0; i < active; ++i) KillPlatformProcess(running[i]);
    for (int i = 0; i < active; ++i) MarkInterrupted(running[i].task->outcome);
    for (; next < count; ++next) MarkInterrupted(tasks[next].outcome);
  }
  SetIsolating(false);
  free(running);
  EndIfNotCaught();
}
