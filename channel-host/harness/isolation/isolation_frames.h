// The frames that cross between channel-host and a task's process: on the result pipe, from the
// process, what it sends (its result or answers, a crash, its steps); on the input channel, to
// it, each task's input. And the reading of both of the process's pipes as their bytes arrive.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "channel-host/harness/isolation/process_isolation.h"

// A frame is a header and `size` bytes.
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
inline constexpr size_t MaxCrashText = 320;
// Within a page of stack, which the Windows target does not probe.
inline constexpr size_t SingleWriteFrame = 1024;

// The bytes that came from one process for one task, read as they arrive.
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

void StartStreams(IsolatedStreams& streams, IsolatedTask& task);
// Reads frames of the result pipe into `streams` and `task`, up to the end of one that answers
// the task (then `streams.waitsForMore`: what follows is the next task's); returns the bytes read.
size_t TakeFrameBytes(IsolatedStreams& streams, IsolatedTask& task, const unsigned char* bytes,
                      size_t count);
// Counts what came on the output pipe, and keeps its first line.
void TakeOutputBytes(IsolatedStreams& streams, IsolatedTask& task, const unsigned char* bytes,
                     size_t count);

// Appends the task's input as a frame at `used` of `frames`, `room` bytes; false when it is more
// than a process is given or than the room left.
bool AppendInputFrame(unsigned char* frames, size_t room, size_t& used, const IsolatedTask& task);
