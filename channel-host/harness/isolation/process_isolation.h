// Runs pieces of work in processes of their own, so that nothing a piece of work does reaches
// the process that asked for it: a crash, a hang, an early exit, a thread left running, memory
// used up, or bytes written to standard output or error. The caller gets back the bytes the work
// sent as its result, or one line that says why there are none, and what the process wrote,
// counted, with its first line.
//
// How to use it:
//  - A piece of work is an IsolatedWork: a name and a function of text words. The program lists
//    every one in `isolatedWorks` (main.cpp). Natively its process is a fork that calls the
//    function with the words; on Windows channel-host.exe starts itself again as
//      channel-host.exe --isolated NAME RESULT_HANDLE INPUT_HANDLE MEMORY_MIB WORD...
//    and main hands such a command line to RunIsolatedWorkProcess, which finds the work by name.
//    So the function takes all it needs from its words and its input, never from the caller's
//    memory. The words are short (a command line holds them on Windows); a task's input, of any
//    size up to MaxIsolatedInput, reaches its process whole through a channel of its own, where
//    the work reads it with ReceiveIsolatedInput.
//  - The function ends with SendIsolatedResult: the bytes go back and the process ends there,
//    unloading nothing (no DLL detach, no static destructors, no atexit), so that nothing a module
//    left running can change or lose what was sent. A process that ends any other way gives no
//    result; a crash is described in its own process (signal or exception, the address and the
//    module and offset it is in), and MarkIsolatedProgress tells how far the work got before.
//  - A work may serve task after task in one process: it reads each input with
//    ReceiveIsolatedInput and answers with AnswerIsolatedTask, until ReceiveIsolatedInput says
//    there are no more; it ends with SendIsolatedResult instead when its process must not be
//    given another (say, it left something behind that would change the next task).
//  - The caller fills IsolatedTasks and calls RunIsolatedTasks, which runs them at most `jobs` at
//    a time within the limits and fills each task's outcome; RunIsolatedTaskSource takes them
//    one at a time from the caller instead, for runs of no fixed length. The standard output and
//    error of a task's process go to the caller only as its outcome's count and first line (under
//    Wine, but for what Wine itself prints, which goes to the Unix standard error it inherited).
//
// Where it lives: isolation_scheduler.cpp runs the tasks over the platform's processes
// (isolated_process.h, which reads what comes back); isolated_work.cpp is the work's side, in
// its process (isolated_work.h); isolation_frames.cpp the frames between the two;
// isolation_outcome.cpp the text of an outcome; process_isolation_posix.cpp and _windows.cpp the
// platform's primitives.
#pragma once

#include <stddef.h>

struct IsolatedWork {
  const char* name;
  // In the work's own process; ends with SendIsolatedResult.
  void (*run)(int count, const char* const* words);
};

extern const IsolatedWork* const isolatedWorks[];
extern const int isolatedWorkCount;

struct IsolationLimits {
  int timeoutSeconds = 10;
  // The address space a process may take, in MiB; 0 for no limit.
  unsigned memoryMegabytes = 1024;
  // Whether the time limit counts again from each step the work marks (MarkIsolatedProgress),
  // for work of many steps each of which must end in time, however many there are; a step
  // marked IsolatedOwnStep is not counted until the next.
  bool timeoutPerStep = false;
  // Tasks one process may serve, one after another, when their work answers each with
  // AnswerIsolatedTask and they share their words (the same array); 1: a process for each.
  int tasksPerProcess = 1;
};

// Marks a step of the work's own, not of the code it is kept apart from (say, making a device
// before the module runs): under timeoutPerStep, no time limit holds until the next step.
inline constexpr unsigned IsolatedOwnStep = 0x80000000u;

// The most tasks a process that serves many is sent ahead of the one it runs, their inputs
// waiting in its input channel, so that it never waits for channel-host between tasks; they are
// given to another process should it end before it begins them.
inline constexpr int IsolatedTasksAhead = 6;

// The most input a task may have.
inline constexpr size_t MaxIsolatedInput = 60 * 1024;

enum IsolatedEnding {
  IsolatedAnswered,     // the result arrived
  IsolatedTimedOut,     // killed at the time limit
  IsolatedCrashed,      // a signal or an unhandled exception
  IsolatedOutOfMemory,  // ended without a result after an allocation the limit refused
  IsolatedEndedEarly,   // ended without a result, by its own exit
  IsolatedNotStarted,   // no process could be made, or its input could not reach it
  IsolatedInterrupted,  // channel-host was interrupted before it ended (see interrupts.h)
};

struct IsolatedOutcome {
  IsolatedEnding ending = IsolatedNotStarted;
  size_t resultSize = 0;  // bytes of the result received, when answered
  unsigned progress = 0;  // the last step the work marked, whatever its ending
  // For every ending but IsolatedAnswered, one line: "timed out after 10 s", "crashed:
  // Segmentation fault (signal 11) at 0x7f3a00001139 (module.so+0x1139)", "ran out of memory
  // ...", "ended without a result (exit status 1)", "no process for it: ...".
  char reason[256] = "";
  unsigned long long outputBytes = 0;  // written to standard output and error together
  char outputFirstLine[128] = "";  // the first line of it, bytes outside printable ASCII as \xNN
  unsigned tasksBefore = 0;        // tasks its process served before this one
};

struct IsolatedTask {
  const IsolatedWork* work = nullptr;
  int wordCount = 0;
  const char* const* words = nullptr;
  void* result = nullptr;  // room for the result; what does not fit is dropped
  size_t resultRoom = 0;
  // Whether the process writes to this process's standard output and error, as the caller's own
  // work would, instead of to the outcome's count and first line.
  bool passOutput = false;
  const void* input = nullptr;  // sent whole to the work's process; at most MaxIsolatedInput
  size_t inputSize = 0;
  IsolatedOutcome outcome;
};

// Runs every task, at most `jobs` at a time (but for one at a time, a task that has run for a
// quarter of the time limit no longer holds its place, so that hanging work costs about one time
// limit in all), and
// returns when all have ended, or at once on an interrupt (each task not ended then marked
// IsolatedInterrupted, and `ended` not called for it); `ended`, when given, is called for each
// task as it ends. The time
// limit counts from when the work begins in its process; starting the process may take as long
// again.
void RunIsolatedTasks(IsolatedTask* tasks, int count, int jobs, const IsolationLimits& limits,
                      void (*ended)(IsolatedTask& task, void* context) = nullptr,
                      void* context = nullptr);

// Where RunIsolatedTaskSource takes its tasks, in the order they start, and tells their ends.
struct IsolatedTaskSource {
  // The next task, or null when there is none: asked again when a task ends, and the run is over
  // once none is given while none is running. A task stays the caller's until `ended` is called.
  IsolatedTask* (*next)(void* context);
  void (*ended)(IsolatedTask& task, void* context);
  void* context;
  // For work whose processes serve many: the two tasks with which a process that waits for a task
  // once there are no more ends on its own, rather than being ended: its input closed, its work
  // answers the first (say, with what it keeps of its last task), then sends the second's result
  // (what it found as it ended) with SendIsolatedResult, within the time limit; each told through
  // `ended`, unless an interrupt ends it first. False, or no function: the process is ended, as
  // one is to make room for a task of another work.
  bool (*retiring)(IsolatedTask** first, IsolatedTask** last, void* context) = nullptr;
};
void RunIsolatedTaskSource(const IsolatedTaskSource& source, int jobs,
                           const IsolationLimits& limits);

// Runs `work` on one word (a module's path) in a process of its own, and returns how it ended;
// its result, when it gave one, is in `result`.
IsolatedOutcome RunIsolatedOnWord(const IsolatedWork& work, const char* word, void* result,
                                  size_t resultRoom, const IsolationLimits& limits);

// "WHO crashed on this file: Bus error (signal 7) at ...", "WHO did not finish with this file
// within 10 s", "WHO ran out of memory on this file: ...": one line for an outcome without a
// result, said of what was running (the loader, the module).
void DescribeFailureOnFile(const char* who, const IsolatedOutcome& outcome, int timeoutSeconds,
                           char* room, size_t size);

// In the work's process: sends `size` bytes as its result and ends the process at once.
[[noreturn]] void SendIsolatedResult(const void* bytes, size_t size);

// In the work's process: the next task's input into `room` (what does not fit is dropped), its
// size in `size`; false when the process is given no more tasks, and the work then returns.
bool ReceiveIsolatedInput(void* room, size_t roomSize, size_t* size);

// In the work's process: sends the result of the task whose input came last, and goes on to the
// next (ReceiveIsolatedInput); false when it could not be sent.
bool AnswerIsolatedTask(const void* bytes, size_t size);

// In the work's process: says how far the work got, so that an ending without a result can be
// told apart by where it came (say, loading a module or running it).
void MarkIsolatedProgress(unsigned step);

// In the work's process: where the work keeps its latest step without marking each (see
// step_marker.h); a crash or an early end marks it before it is reported, so that the outcome's
// progress is the step it came in.
void WatchIsolatedStep(const unsigned* latest);

// How many processors there are to run tasks side by side.
int ProcessorCount();

#if defined(_WIN32)
inline constexpr char IsolatedWorkArgument[] = "--isolated";
// channel-host.exe --isolated NAME RESULT_HANDLE INPUT_HANDLE MEMORY_MIB WORD...: `count` and
// `arguments` from NAME on.
int RunIsolatedWorkProcess(int count, char** arguments);
#endif
