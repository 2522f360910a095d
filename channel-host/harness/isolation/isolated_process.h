// Inside process isolation: what the platform's half (fork and poll, or CreateProcess and a job
// object) gives the half that schedules tasks and reads what comes back.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "channel-host/harness/isolation/process_isolation.h"

// What a work's process sends on its result pipe: frames of a header and `size` bytes.
enum IsolatedFrameKind : uint32_t {
  ResultFrame,    // the result
  CrashFrame,     // the text that describes a crash, sent as it happens
  MemoryFrame,    // no bytes: the process ends near its memory limit
  ProgressFrame,  // the step the work reached, 4 bytes
  BegunFrame,     // no bytes: the process has started and the work begins
  AnswerFrame,    // a task's result, and the process waits for the next task's input
  InputFrame,     // the other way, on the input channel: a task's input
};
struct IsolatedFrameHeader {
  uint32_t kind;
  uint32_t size;
};
inline constexpr size_t MaxCrashText = 200;
// Within a page of stack, which the Windows target does not probe.
inline constexpr size_t SingleWriteFrame = 1024;

// The bytes that came from one process, read as they arrive.
struct IsolatedStreams {
  // The result pipe: the frame being read.
  IsolatedFrameHeader header;
  size_t headerGot;
  size_t payloadGot;
  bool resultComplete;
  bool waitsForMore;  // the result came in an AnswerFrame
  char crash[MaxCrashText + 1];
  unsigned char step[4];
  bool nearMemoryLimit;
  bool begun;
  unsigned marks;  // progress frames received
  // The output pipe.
  bool firstLineDone;
  size_t firstLineUsed;
};

struct RunningTask;

void StartStreams(IsolatedStreams& streams, IsolatedTask& task);
// What came on the result pipe, frame by frame: a task's answer ends it (see RunningTask), and
// the bytes after it are the next task's.
void TakeResultBytes(RunningTask& running, const unsigned char* bytes, size_t count);
void TakeOutputBytes(IsolatedStreams& streams, IsolatedTask& task, const unsigned char* bytes,
                     size_t count);

// A frame on the result pipe, from the work's process: one of at most SingleWriteFrame bytes in
// a single write, so that frames from two threads (a step marked beside a crash) never
// interleave, and an answer costs one write (under Wine, a call to its server).
bool WriteFrame(IsolatedFrameKind kind, const void* bytes, size_t size);
// The platform's write of `size` bytes, all of them, to the result pipe.
bool WriteToResultPipe(const void* bytes, size_t size);
// Before a crash or an early end is reported: marks the step the work keeps (WatchIsolatedStep).
void MarkWatchedStep();

// The outcome of a process that ended: answered when its result arrived whole; otherwise a crash
// its process described, or `endingText` ("crashed: Aborted (signal 6)", "ended without a result
// (exit status 1)"), said to be out of memory when its process said it was near the limit.
void DescribeEnding(IsolatedTask& task, const IsolatedStreams& streams, IsolatedEnding ending,
                    const char* endingText, const IsolationLimits& limits);

#if defined(_WIN32)
struct PlatformProcess {
  void* process;
  void* job;
  void* resultRead;
  void* outputRead;
  void* inputWrite;
  void* answers;  // the AnswerRing of a process that serves many tasks, or null
};
#else
struct PlatformProcess {
  int id;
  int resultRead;
  int outputRead;
  int inputWrite;
};
#endif

struct RunningTask {
  IsolatedTask* task;  // null while its process, idle, waits for another task
  // Sent ahead, in order: each becomes `task` when the one before it is answered, and goes back
  // to be run elsewhere should the process end first.
  IsolatedTask* ahead[IsolatedTasksAhead];
  int aheadCount;
  size_t aheadBytes;  // their inputs, not read yet
  // Answered since the caller last looked, in order; their outcomes are final.
  IsolatedTask* answered[IsolatedTasksAhead + 1];
  int answeredCount;
  int served;        // tasks its process has been given
  unsigned answers;  // tasks it has answered
  // The work and words of the tasks it serves.
  const IsolatedWork* work;
  const char* const* words;
  int wordCount;
  IsolatedStreams streams;
  long long startedAt;  // Milliseconds()
  long long deadline;   // when it is ended: the time limit from when the work began
  bool begun;
  unsigned marksSeen;  // progress frames the deadline has counted from
  bool ended;          // its process has ended, and its task's outcome is final
  PlatformProcess process;
};

// False, with the task's outcome saying why, when there is no process for it.
bool StartPlatformProcess(RunningTask& running, const IsolationLimits& limits);
// Sends `size` bytes of input frames to its process, in one write where the system takes them
// so; false, with errno's or the system's reason in `why`, when they could not be written.
bool SendPlatformInput(RunningTask& running, const void* bytes, size_t size, char* why,
                       size_t whySize);
// No more input: the work's next ReceiveIsolatedInput returns false.
void ClosePlatformInput(RunningTask& running);
// Waits at most `milliseconds` for bytes or for a process to end, reads what came, and ends (with
// its outcome) each task whose process ended.
void WaitForRunning(RunningTask* running, int count, int milliseconds,
                    const IsolationLimits& limits);
// Ends a task's process, and every process it started, at the time limit.
void KillPlatformProcess(RunningTask& running);
long long Milliseconds();

// A process that used this much of its memory limit and ended without a result ran out of it.
inline bool NearMemoryLimit(unsigned long long peakBytes, const IsolationLimits& limits) {
  const unsigned long long limit = static_cast<unsigned long long>(limits.memoryMegabytes) << 20;
  return limits.memoryMegabytes && peakBytes >= limit / 4 * 3;
}
