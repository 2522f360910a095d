// The standard streams' buffering, read from the C library's own records of them.
#include "channel-host/harness/host_state/stream_buffering.h"

#include <stdint.h>
#include <stdio.h>

#include "veltrane/base/format_text.h"

namespace {

const char* const StreamNames[] = {"stdin", "stdout", "stderr"};

#if defined(_WIN32)
const int GivenBuffer = 0x0100;  // msvcrt.dll's flag of a buffer setvbuf was given
#else
// The GNU C library's flags of a stream, which its public headers do not name.
const int GivenBuffer = 0x0001;
const int Unbuffered = 0x0002;
const int LineBuffered = 0x0200;
#endif

StreamBuffering::Buffering BufferingOf(FILE* stream) {
  StreamBuffering::Buffering buffering = {};
#if defined(_WIN32)
  buffering.unbuffered = stream->_flag & _IONBF;
  buffering.given = stream->_flag & GivenBuffer;
  buffering.buffer = stream->_base;
  buffering.size = stream->_bufsiz > 0 ? static_cast<size_t>(stream->_bufsiz) : 0;
#else
  buffering.unbuffered = stream->_flags & Unbuffered;
  buffering.lineBuffered = stream->_flags & LineBuffered;
  buffering.given = stream->_flags & GivenBuffer;
  buffering.buffer = stream->_IO_buf_base;
  buffering.size = static_cast<size_t>(stream->_IO_buf_end - stream->_IO_buf_base);
#endif
  return buffering;
}

const char* ModeOf(const StreamBuffering::Buffering& buffering) {
  return buffering.unbuffered     ? "unbuffered"
         : buffering.lineBuffered ? "line-buffered"
                                  : "fully buffered";
}

// "the C library's", "4096 bytes at 0x7f..."
void DescribeBuffer(const StreamBuffering::Buffering& buffering, char* room, size_t size) {
  if (!buffering.given) {
    FormatText(room, size, "the C library's");
  } else {
    FormatText(room, size, "%lu bytes at 0x%lx", static_cast<unsigned long>(buffering.size),
               static_cast<unsigned long>(reinterpret_cast<uintptr_t>(buffering.buffer)));
  }
}

}  // namespace

void StreamBuffering::Take() {
  FILE* const standard[] = {stdin, stdout, stderr};
  for (int i = 0; i < 3; ++i) streams[i] = BufferingOf(standard[i]);
}

bool StreamBuffering::Differs(const StreamBuffering& later, char* what, size_t whatSize) const {
  for (int i = 0; i < 3; ++i) {
    const Buffering& was = streams[i];
    const Buffering& is = later.streams[i];
    // The line mode the library chooses itself when it takes its buffer counts only once both
    // had one.
    const bool modeChanged = was.unbuffered != is.unbuffered ||
                             (was.buffer && is.buffer && was.lineBuffered != is.lineBuffered);
    if (modeChanged) {
      FormatText(what, whatSize, "%s went from %s to %s", StreamNames[i], ModeOf(was), ModeOf(is));
      return true;
    }
    const bool bufferChanged =
        !is.unbuffered &&
        (was.given != is.given || (is.given && (was.buffer != is.buffer || was.size != is.size)));
    if (bufferChanged) {
      char from[48], to[48];
      DescribeBuffer(was, from, sizeof from);
      DescribeBuffer(is, to, sizeof to);
      FormatText(what, whatSize, "%s's buffer went from %s to %s", StreamNames[i], from, to);
      return true;
    }
  }
  return false;
}
