/*
 * Runs a check in a forked child and takes its CheckResult back through a pipe as raw bytes. The
 * child runs the check on the target it inherited and leaves through EndCheck, which needs
 * resultPipe set first. The parent waits for the pipe, reaps the child and, when no full result
 * came, reports a timeout, a signal or an exit status.
 */
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../../veltrane/descriptor_io.h"
#include "../../veltrane/format_text.h"
#include "check_isolation.h"

namespace {

int resultPipe = -1;  // the write end, in a check's process

// Waits until the check's result can be read or the time is up; false when it is up.
bool WaitForResult(int from, int timeoutSeconds) {
  pollfd waiting = {from, POLLIN, 0};
  for (;;) {
    const int ready = poll(&waiting, 1, timeoutSeconds * 1000);
    if (ready < 0 && errno == EINTR) continue;
    // A closed pipe also counts as ready, so a child that dies early ends the wait at once and the
    // read then fails.
    return ready != 0;
  }
}

}  // namespace

void EndCheck(const CheckResult& result) {
  const CheckResult reported = WithModuleMessages(result);
  const bool sent = WriteFully(resultPipe, &reported, sizeof reported);
  _exit(sent ? 0 : 1);
}

void RunIsolated(const ValidationCheck& check, ValidationTarget& target, int timeoutSeconds,
                 CheckResult& result) {
  int channel[2];
  // Text still buffered at the fork would be copied into the child and could be written twice.
  fflush(stdout);
  fflush(stderr);
  if (pipe(channel) != 0) {
    Fail(result, "no pipe to a process for the check", "a process of its own");
    return;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    resultPipe = channel[1];
    CaptureModuleMessages();
    check.run(target, result);
    EndCheck(result);
  }
  // While the parent held a write end, the read would never see the end of the pipe.
  close(channel[1]);
  if (child < 0) {
    close(channel[0]);
    Fail(result, "no process for the check", "a process of its own");
    return;
  }
  const bool answered = WaitForResult(channel[0], timeoutSeconds);
  const bool received = answered && ReadFully(channel[0], &result, sizeof result);
  if (!answered) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(channel[0]);
  if (received) return;
  if (!answered) {
    FailTimedOut(result, timeoutSeconds);
    return;
  }
  char ending[96];
  if (WIFSIGNALED(status)) {
    FormatText(ending, sizeof ending, "crashed: %s (signal %d)", strsignal(WTERMSIG(status)),
               WTERMSIG(status));
  } else {
    FormatText(ending, sizeof ending, "ended without a result (exit status %d)",
               WIFEXITED(status) ? WEXITSTATUS(status) : status);
  }
  FailWithoutResult(result, ending);
}
