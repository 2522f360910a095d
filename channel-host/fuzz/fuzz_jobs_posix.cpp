#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../../veltrane/descriptor_io.h"
#include "../../veltrane/format_text.h"
#include "fuzz_jobs.h"

namespace {

bool WaitForResult(int from, int timeoutSeconds) {
  pollfd waiting = {from, POLLIN, 0};
  for (;;) {
    const int ready = poll(&waiting, 1, timeoutSeconds * 1000);
    if (ready < 0 && errno == EINTR) continue;
    return ready != 0;
  }
}

// Runs `work` in a child process; false, with how it ended in `ending`, without a result.
template <typename Work>
bool InProcess(Work work, void* result, size_t size, int timeoutSeconds, bool* timedOut,
               char* ending, size_t endingSize) {
  int channel[2];
  fflush(stdout);
  fflush(stderr);
  *timedOut = false;
  if (pipe(channel) != 0) {
    FormatText(ending, endingSize, "no pipe to a process of its own");
    return false;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    work();
    fflush(stdout);
    _exit(WriteFully(channel[1], result, size) ? 0 : 1);
  }
  close(channel[1]);
  if (child < 0) {
    close(channel[0]);
    FormatText(ending, endingSize, "no process of its own");
    return false;
  }
  const bool answered = WaitForResult(channel[0], timeoutSeconds);
  const bool received = answered && ReadFully(channel[0], result, size);
  if (!answered) kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(channel[0]);
  if (received) return true;
  *timedOut = !answered;
  if (!answered) {
    FormatText(ending, endingSize, "timed out after %d s", timeoutSeconds);
  } else if (WIFSIGNALED(status)) {
    FormatText(ending, endingSize, "crashed: %s (signal %d)", strsignal(WTERMSIG(status)),
               WTERMSIG(status));
  } else {
    FormatText(ending, endingSize, "ended without a result (exit status %d)",
               WIFEXITED(status) ? WEXITSTATUS(status) : status);
  }
  return false;
}

}  // namespace

bool LearnFactsIsolated(const char* path, int timeoutSeconds, FuzzFactsResult& result) {
  result = FuzzFactsResult();
  bool timedOut = false;
  char ending[128];
  if (InProcess(
          [&] {
            result.loaded = LearnFuzzFacts(path, result.facts, result.error, sizeof result.error);
          },
          &result, sizeof result, timeoutSeconds, &timedOut, ending, sizeof ending)) {
    return true;
  }
  FormatText(result.error, sizeof result.error, "learning what the module declares: %s", ending);
  return false;
}

void RunIsolated(const char* path, const FuzzModuleFacts& facts, const FuzzSequence& sequence,
                 bool trace, int timeoutSeconds, FuzzOutcome& outcome) {
  outcome = FuzzOutcome();
  bool timedOut = false;
  char ending[sizeof outcome.observed];
  if (InProcess(
          [&] {
            FuzzTarget target;
            if (!PrepareFuzzTarget(path, facts, target, outcome.observed,
                                   sizeof outcome.observed)) {
              outcome.failed = true;
              FormatText(outcome.rule, sizeof outcome.rule, "entry-points");
              return;
            }
            RunFuzzSequence(target, sequence, trace, outcome);
          },
          &outcome, sizeof outcome, timeoutSeconds, &timedOut, ending, sizeof ending)) {
    return;
  }
  outcome.failed = true;
  outcome.step = -1;
  outcome.stepsRun = sequence.count;
  FormatText(outcome.rule, sizeof outcome.rule, "%s", timedOut ? "timeout" : "crash");
  FormatText(outcome.observed, sizeof outcome.observed, "%s", ending);
}
