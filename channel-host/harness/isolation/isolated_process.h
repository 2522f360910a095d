// Inside process isolation, in channel-host's process: what the platform's half (fork and poll,
// or CreateProcess and a job object) gives the scheduler, and what reads what comes back.
#pragma once

#include <stddef.h>

#include "channel-host/harness/isolation/isolation_frames.h"
#include "channel-host/harness/isolation/process_isolation.h"

struct RunningTask;

// What came on the result pipe, frame by frame: a task's answer ends it (see RunningTask), and
// the bytes after it are the next task's.
void TakeResultBytes(RunningTask& running, const unsigned char* bytes, size_t count);
// What came on the output pipe, the task's while the process runs one.
void TakeOutputBytes(RunningTask& running, const unsigned char* bytes, size_t count);
// Its process has ended, as `endingText` says (see DescribeEnding): its task's outcome is final.
void EndRunning(RunningTask& running, IsolatedEnding ending, const char* endingText,
                const IsolationLimits& limits);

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
  bool retiring;       // given the source's retiring tasks: it is given no other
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
