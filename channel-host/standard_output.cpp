/*
 * Makes a failed write of the report to standard output show in the exit status.
 * HoldStandardStreams notes whether the stream was closed and belongs before any file is opened;
 * CheckStandardOutput comes last, flushes what is left and turns a noted failure into an error
 * line.
 */
#include "standard_output.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "command_line.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

bool closedAtStart = false;
int firstError = 0;

}  // namespace

void HoldStandardStreams() {
#if defined(_WIN32)
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  closedAtStart = output == nullptr || output == INVALID_HANDLE_VALUE;
#else
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    // A descriptor left free would go to the next file opened, and the report would be written
    // into that file.
    if (fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: this one, as those below it are open.
    open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    closedAtStart |= stream == STDOUT_FILENO;
  }
#endif
}

void FlushStandardOutput() {
  // Cleared so that an older errno is not taken for this flush's; EIO stands in when the flush
  // sets none.
  errno = 0;
  if (fflush(stdout) != 0 && !firstError) firstError = errno ? errno : EIO;
}

int CheckStandardOutput(int status) {
  const bool failedBefore = ferror(stdout) != 0;
  FlushStandardOutput();
  if (!closedAtStart && !failedBefore && !firstError) return status;
  fprintf(stderr, "channel-host: cannot write the report to standard output: %s\n",
          closedAtStart ? "it is closed"
          : firstError  ? strerror(firstError)
                        : "a write to it failed");
  // Raises a lower status to ExitWrongUse and keeps a higher one.
  return status < ExitWrongUse ? ExitWrongUse : status;
}
