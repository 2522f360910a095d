// POSIX: a file made new under a name channel-host chose, never replacing one or following links;
// the folder it goes in.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "channel-host/fuzz/new_file.h"
#include "veltrane/base/descriptor_io_posix.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/shown_text.h"

NewFileOutcome WriteNewFile(const char* path, const void* bytes, size_t size, char* error,
                            size_t errorSize) {
  // O_EXCL fails on any name that is there, a link too, wherever it points.
  const int file = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (file < 0 && errno == EEXIST) return NewFileNameTaken;
  if (file < 0) {
    FormatText(error, errorSize, "%s: cannot make it: %s", ShownPath(path).text, strerror(errno));
    return NewFileFailed;
  }
  const bool written = WriteFully(file, bytes, size);
  const int writeError = errno;
  const bool closed = close(file) == 0;
  if (written && closed) return NewFileWritten;
  FormatText(error, errorSize, "%s: cannot write it (nothing was kept): %s", ShownPath(path).text,
             strerror(written ? errno : writeError));
  unlink(path);
  return NewFileFailed;
}

char* PathInWorkingFolder(const char* name) {
  char* folder = getcwd(nullptr, 0);
  if (!folder) return nullptr;
  const size_t length = strlen(folder);
  const bool root = length && folder[length - 1] == '/';
  const size_t size = length + 1 + strlen(name) + 1;
  char* path = static_cast<char*>(malloc(size));
  if (path) FormatText(path, size, "%s%s%s", folder, root ? "" : "/", name);
  free(folder);
  return path;
}
