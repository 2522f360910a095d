// POSIX primitives of InputFile: a descriptor opened without blocking, checked by fstat.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "veltrane/base/descriptor_io_posix.h"
#include "veltrane/base/file_kind_posix.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/input_file_platform.h"
#include "veltrane/base/shown_text.h"

// The file is opened first and examined through its descriptor, so what fstat checks is what later
// reads get, even if the path is renamed meanwhile. A refusal after the open closes the descriptor
// and leaves `*handle` and `*size` untouched. On success the descriptor passes to the caller, to
// be given back through CloseInputHandle.
bool OpenRegularFile(const char* path, intptr_t* handle, unsigned long long* size, char* error,
                     size_t errorSize) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer.
  const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    FormatText(error, errorSize, "%s: cannot open it: %s", ShownPath(path).text, strerror(errno));
    return false;
  }
  struct stat status;
  if (fstat(descriptor, &status) != 0) {
    FormatText(error, errorSize, "%s: cannot look at it: %s", ShownPath(path).text,
               strerror(errno));
    // Closed after the message is built, since close may change errno.
    close(descriptor);
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    FormatText(error, errorSize, "%s: is %s, not a regular file", ShownPath(path).text,
               FileKindName(status.st_mode));
    close(descriptor);
    return false;
  }
  // The flag was needed only for the open; the other status flags are kept.
  fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
  *handle = descriptor;
  *size = static_cast<unsigned long long>(status.st_size);
  return true;
}

void CloseInputHandle(intptr_t handle) {
  close(static_cast<int>(handle));
}

bool ReadInputHandle(intptr_t handle, void* room, unsigned long count) {
  return ReadFully(static_cast<int>(handle), room, count);
}
