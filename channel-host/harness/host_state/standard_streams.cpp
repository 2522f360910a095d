// The process's standard streams as the system holds them, to tell one a module closed or moved.
#include "channel-host/harness/host_state/standard_streams.h"

#include "veltrane/base/format_text.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace {

const char* const StreamNames[] = {"standard input", "standard output", "standard error"};

#if defined(_WIN32)
const DWORD StandardHandles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
#endif

bool SameFile(const StandardStreams::Stream& a, const StandardStreams::Stream& b) {
#if defined(_WIN32)
  return a.handle == b.handle;
#else
  return a.device == b.device && a.inode == b.inode;
#endif
}

}  // namespace

void StandardStreams::Take() {
  for (int i = 0; i < 3; ++i) {
    Stream& stream = streams[i];
#if defined(_WIN32)
    stream.handle = GetStdHandle(StandardHandles[i]);
    // Output and error are often one handle: asked once.
    const Stream* same = nullptr;
    for (int j = 0; j < i && !same; ++j)
      same = streams[j].handle == stream.handle ? &streams[j] : nullptr;
    if (same) {
      stream.open = same->open;
      continue;
    }
    // One question a handle, whose answer needs no wait (under Wine, each question is a call to
    // its server, and one that waits two): a handle given to another file is another handle.
    DWORD handleFlags = 0;
    stream.open = stream.handle && stream.handle != INVALID_HANDLE_VALUE &&
                  GetHandleInformation(stream.handle, &handleFlags);
#else
    struct stat status;
    stream.open = fstat(i, &status) == 0;
    stream.device = stream.open ? status.st_dev : 0;
    stream.inode = stream.open ? status.st_ino : 0;
    stream.flags = stream.open ? fcntl(i, F_GETFL) & (O_APPEND | O_NONBLOCK) : 0;
#endif
  }
}

bool StandardStreams::Differs(const StandardStreams& later, char* what, size_t whatSize) const {
  for (int i = 0; i < 3; ++i) {
    const Stream& was = streams[i];
    const Stream& is = later.streams[i];
    if (was.open && !is.open) {
      FormatText(what, whatSize, "%s was closed", StreamNames[i]);
    } else if (!was.open && is.open) {
      FormatText(what, whatSize, "%s, closed before, was opened", StreamNames[i]);
    } else if (was.open && !SameFile(was, is)) {
      FormatText(what, whatSize, "%s went to another file", StreamNames[i]);
#if !defined(_WIN32)
    } else if (was.open && was.flags != is.flags) {
      FormatText(what, whatSize, "%s went from %s%s to %s%s", StreamNames[i],
                 was.flags & O_NONBLOCK ? "non-blocking" : "blocking",
                 was.flags & O_APPEND ? ", appending" : "",
                 is.flags & O_NONBLOCK ? "non-blocking" : "blocking",
                 is.flags & O_APPEND ? ", appending" : "");
#endif
    } else {
      continue;
    }
    return true;
  }
  return false;
}
