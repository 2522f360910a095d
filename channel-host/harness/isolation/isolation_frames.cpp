// The frames between channel-host and a task's process, and the reading of its pipes.
#include "channel-host/harness/isolation/isolation_frames.h"

#include <string.h>

#include "veltrane/base/format_text.h"

void StartStreams(IsolatedStreams& streams, IsolatedTask& task) {
  memset(&streams, 0, sizeof streams);
  task.outcome = IsolatedOutcome();
}

namespace {

void FinishFrame(IsolatedStreams& streams, IsolatedTask& task) {
  streams.nearMemoryLimit |= streams.header.kind == MemoryFrame;
  streams.begun |= streams.header.kind == BegunFrame;
  if (streams.header.kind == ProgressFrame) {
    memcpy(&task.outcome.progress, streams.step, 4);
    ++streams.marks;
  }
  streams.headerGot = 0;
  if (streams.header.kind == ResultFrame || streams.header.kind == AnswerFrame) {
    streams.resultComplete = true;
    streams.waitsForMore = streams.header.kind == AnswerFrame;
    task.outcome.resultSize =
        streams.header.size < task.resultRoom ? streams.header.size : task.resultRoom;
  }
}

}  // namespace

size_t TakeFrameBytes(IsolatedStreams& streams, IsolatedTask& task, const unsigned char* bytes,
                      size_t count) {
  const size_t given = count;
  while (count > 0 && !streams.waitsForMore) {
    if (streams.headerGot < sizeof streams.header) {
      const size_t take = sizeof streams.header - streams.headerGot < count
                              ? sizeof streams.header - streams.headerGot
                              : count;
      memcpy(reinterpret_cast<unsigned char*>(&streams.header) + streams.headerGot, bytes, take);
      streams.headerGot += take;
      streams.payloadGot = 0;
      bytes += take;
      count -= take;
      if (streams.headerGot == sizeof streams.header && streams.header.size == 0) {
        FinishFrame(streams, task);
      }
      continue;
    }
    const size_t left = streams.header.size - streams.payloadGot;
    const size_t take = left < count ? left : count;
    const bool result = streams.header.kind == ResultFrame || streams.header.kind == AnswerFrame;
    const bool step = streams.header.kind == ProgressFrame;
    unsigned char* room = result ? static_cast<unsigned char*>(task.result)
                          : step ? streams.step
                                 : reinterpret_cast<unsigned char*>(streams.crash);
    const size_t roomSize = result ? task.resultRoom : step ? sizeof streams.step : MaxCrashText;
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
  return given - count;
}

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
    if (streams.firstLineUsed + length >= room) {
      streams.firstLineDone = true;
      break;
    }
    memcpy(outcome.outputFirstLine + streams.firstLineUsed, escaped, length + 1);
    streams.firstLineUsed += length;
  }
}

bool AppendInputFrame(unsigned char* frames, size_t room, size_t& used, const IsolatedTask& task) {
  const IsolatedFrameHeader header = {InputFrame, static_cast<uint32_t>(task.inputSize)};
  if (task.inputSize > MaxIsolatedInput || used + sizeof header + task.inputSize > room) {
    return false;
  }
  memcpy(frames + used, &header, sizeof header);
  if (task.inputSize) memcpy(frames + used + sizeof header, task.input, task.inputSize);
  used += sizeof header + task.inputSize;
  return true;
}
