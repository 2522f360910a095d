// Standard output as the carrier of the report: a lost write is said once and fails the run.
#include "channel-host/cli/standard_output.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "channel-host/cli/command_line.h"
#include "veltrane/base/format_text.h"

#if defined(_WIN32)
#include <windows.h>

#include "veltrane/base/error_text_windows.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

bool closedAtStart = false;
int firstError = 0;  // of the first failure, or EIO when it has none
bool unknownReason = false;
#if defined(_WIN32)
// The C runtime's errno says little of a failed WriteFile (EINVAL for a pipe without a reader):
// the system's own error says what it was.
unsigned long firstSystemError = 0;
#endif

// Why the report was lost, in `room`.
void DescribeLoss(char* room, size_t size) {
#if defined(_WIN32)
  if (!closedAtStart && firstSystemError) {
    DescribeWindowsError(firstSystemError, room, size);
    return;
  }
#endif
  FormatText(room, size, "%s",
             closedAtStart   ? "it is closed"
             : unknownReason ? "a write to it failed"
                             : strerror(firstError));
}

}  // namespace

void HoldStandardStreams() {
#if defined(_WIN32)
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  closedAtStart = output == nullptr || output == INVALID_HANDLE_VALUE;
#else
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    if (fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: this one, as those below it are open.
    open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    closedAtStart |= stream == STDOUT_FILENO;
  }
#endif
}

void FlushStandardOutput() {
  const bool failedBefore = ferror(stdout) != 0;
#if defined(_WIN32)
  // A write that failed outside a flush left its reason here, as nothing of ours has failed since.
  const unsigned long before = GetLastError();
  SetLastError(0);
#endif
  errno = 0;
  const bool failed = fflush(stdout) != 0;
  if (firstError || !(failed || failedBefore)) return;
  firstError = failed && errno ? errno : EIO;
#if defined(_WIN32)
  firstSystemError = failed ? GetLastError() : before;
#endif
  // Natively a write that failed outside a flush is told by no errno that is still its own.
  unknownReason = !failed;
}

int CheckStandardOutput(int status) {
  FlushStandardOutput();
  if (!closedAtStart && !firstError) return status;
  char reason[200];
  DescribeLoss(reason, sizeof reason);
  fprintf(stderr, "channel-host: cannot write the report to standard output: %s\n", reason);
  return status < ExitWrongUse ? ExitWrongUse : status;
}
