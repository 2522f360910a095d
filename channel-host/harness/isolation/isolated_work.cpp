// The work's side of process isolation, in a task's process: its input, its steps, its answers
// and its result, and its crash.
#include "channel-host/harness/isolation/isolated_work.h"

#include <stdio.h>
#include <string.h>

#include "channel-host/harness/isolation/crash_report.h"

namespace {

const unsigned* watchedStep;

// Before a crash or an early end is reported: marks the step the work keeps (WatchIsolatedStep).
void MarkWatchedStep() {
  if (watchedStep) MarkIsolatedProgress(__atomic_load_n(watchedStep, __ATOMIC_RELAXED));
}

void ReportCrashFrame(const char* description) {
  SayBeforeEnding();
  WriteFrame(CrashFrame, description, strlen(description));
}

}  // namespace

// Never inlined: a crash report writes a frame or two after a stack overflow, on the little stack
// left, which holds one frame's room at a time.
[[gnu::noinline]] bool WriteFrame(IsolatedFrameKind kind, const void* bytes, size_t size) {
  const IsolatedFrameHeader header = {kind, static_cast<uint32_t>(size)};
  if (size > SingleWriteFrame) {
    return WriteToResultPipe(&header, sizeof header) && WriteToResultPipe(bytes, size);
  }
  unsigned char frame[sizeof header + SingleWriteFrame];
  memcpy(frame, &header, sizeof header);
  if (size) memcpy(frame + sizeof header, bytes, size);
  return WriteToResultPipe(frame, sizeof header + size);
}

void SayBeforeEnding() {
  MarkWatchedStep();
  if (NearOwnMemoryLimit()) WriteFrame(MemoryFrame, nullptr, 0);
}

void RunWork(const IsolatedWork& work, int count, const char* const* words) {
  InstallCrashReport(ReportCrashFrame);
  SayBeforeEndingAtExit();
  WriteFrame(BegunFrame, nullptr, 0);
  work.run(count, words);
  fflush(nullptr);
  EndWorkProcess(0);
}

void MarkIsolatedProgress(unsigned step) {
  WriteFrame(ProgressFrame, &step, sizeof step);
}

void WatchIsolatedStep(const unsigned* latest) {
  watchedStep = latest;
}

bool ReceiveIsolatedInput(void* room, size_t roomSize, size_t* size) {
  IsolatedFrameHeader header;
  if (!ReadFromInputChannel(&header, sizeof header) || header.kind != InputFrame ||
      header.size > MaxIsolatedInput) {
    return false;
  }
  *size = header.size < roomSize ? header.size : roomSize;
  if (!ReadFromInputChannel(room, *size)) return false;
  unsigned char dropped[256];
  for (size_t left = header.size - *size; left > 0;) {
    const size_t take = left < sizeof dropped ? left : sizeof dropped;
    if (!ReadFromInputChannel(dropped, take)) return false;
    left -= take;
  }
  return true;
}

bool AnswerIsolatedTask(const void* bytes, size_t size) {
  fflush(nullptr);
  return WriteAnswer(bytes, size);
}

void SendIsolatedResult(const void* bytes, size_t size) {
  fflush(nullptr);
  const bool sent = WriteFrame(ResultFrame, bytes, size);
  EndWorkProcess(sent ? 0 : 1);
}
