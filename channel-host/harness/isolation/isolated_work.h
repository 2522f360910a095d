// Inside process isolation, in a task's process: the work's side of the frames, over what the
// platform's half (process_isolation_posix.cpp, _windows.cpp) gives it.
#pragma once

#include <stddef.h>

#include "channel-host/harness/isolation/isolation_frames.h"
#include "channel-host/harness/isolation/process_isolation.h"

// Runs the work in this process, once the platform has set it up (its pipes, its limits): says
// that it began, reports a crash as a crash frame, and ends the process when the work returns.
[[noreturn]] void RunWork(const IsolatedWork& work, int count, const char* const* words);

// A frame on the result pipe: one of at most SingleWriteFrame bytes in a single write, so that
// frames from two threads (a step marked beside a crash) never interleave, and an answer costs
// one write (under Wine, a call to its server).
bool WriteFrame(IsolatedFrameKind kind, const void* bytes, size_t size);

// What the process says as it ends without a result: the step it was in (WatchIsolatedStep), and
// whether it was near its memory limit.
void SayBeforeEnding();

// The platform's half.
// Writes `size` bytes, all of them, to the result pipe.
bool WriteToResultPipe(const void* bytes, size_t size);
// Reads `size` bytes, all of them, from the input channel; false when it closed first.
bool ReadFromInputChannel(void* bytes, size_t size);
// Sends a task's result as an AnswerFrame, on the result pipe or where the platform takes answers.
bool WriteAnswer(const void* bytes, size_t size);
// Whether the process has used most of the memory it may.
bool NearOwnMemoryLimit();
// SayBeforeEnding, also when a module's exit() ends the process.
void SayBeforeEndingAtExit();
// Ends the process at once, unloading nothing (no DLL detach, no static destructors, no atexit).
[[noreturn]] void EndWorkProcess(int status);
