/*
 * Runs a validation check and leaves its outcome in the caller's CheckResult. On Windows the check
 * is called directly; elsewhere a forked child runs it and sends the whole result back as raw
 * bytes through a pipe. A child that dies before sending them is turned into a failed result by
 * the parent.
 */
#include "check_isolation.h"

#include <stdio.h>

#include "../veltrane/format_text.h"

#if defined(_WIN32)

void RunIsolated(const ValidationCheck& check, ValidationTarget& target, CheckResult& result) {
  check.run(target, result);
}

#else
#include <sys/wait.h>
#include <unistd.h>

void RunIsolated(const ValidationCheck& check, ValidationTarget& target, CheckResult& result) {
  int channel[2];
  fflush(stdout);
  fflush(stderr);
  if (pipe(channel) != 0) {
    // Without a pipe the check still runs, but in this process.
    check.run(target, result);
    return;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    check.run(target, result);
    const bool sent = write(channel[1], &result, sizeof result) == sizeof result;
    _exit(sent ? 0 : 1);
  }
  // The parent must drop its write end, or read would wait forever on a child that died without
  // writing.
  close(channel[1]);
  const bool received = child > 0 && read(channel[0], &result, sizeof result) == sizeof result;
  close(channel[0]);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  if (!received) {
    char observed[64];
    if (child > 0 && WIFSIGNALED(status)) {
      FormatText(observed, sizeof observed, "crashed (signal %d)", WTERMSIG(status));
    } else {
      FormatText(observed, sizeof observed, "ended without a result (status %d)", status);
    }
    Fail(result, observed, "returns");
  }
}
#endif
