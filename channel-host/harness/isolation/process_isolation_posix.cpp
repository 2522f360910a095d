// Process isolation's POSIX half: a fork for each process, pipes and a socket to it, poll, and
// the process group that ends with it.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "channel-host/harness/isolation/isolated_process.h"
#include "channel-host/harness/isolation/isolated_work.h"
#include "channel-host/harness/isolation/isolation_outcome.h"
#include "veltrane/base/descriptor_io_posix.h"
#include "veltrane/base/format_text.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define SANITIZER_RESERVES_ADDRESS_SPACE 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SANITIZER_RESERVES_ADDRESS_SPACE 1
#endif

namespace {

// In a work's process.
int resultPipe = -1;
int inputChannel = -1;
IsolationLimits processLimits;

// The most address space the process has held, from /proc/self/status; 0 when unknown, and
// under a sanitizer, whose shadow memory is no use of the module's (nor limited).
unsigned long long PeakAddressSpace() {
#if defined(SANITIZER_RESERVES_ADDRESS_SPACE)
  return 0;
#else
  const int status = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (status < 0) return 0;
  char text[4096];
  const ssize_t got = read(status, text, sizeof text - 1);
  close(status);
  if (got <= 0) return 0;
  text[got] = '\0';
  const char* peak = strstr(text, "VmPeak:");
  return peak ? strtoull(peak + 7, nullptr, 10) * 1024 : 0;
#endif
}

void LimitMemory(const IsolationLimits& limits) {
#if !defined(SANITIZER_RESERVES_ADDRESS_SPACE)
  if (limits.memoryMegabytes == 0) return;
  const rlim_t bytes = static_cast<rlim_t>(limits.memoryMegabytes) << 20;
  const rlimit limit = {bytes, bytes};
  setrlimit(RLIMIT_AS, &limit);
#else
  (void)limits;  // the sanitizer's shadow memory takes terabytes of address space
#endif
}

// Ends the process with its parent, however the parent ends: by a signal, SIGKILL included.
void EndWithParent(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);  // it ended before the line above
}

// A process of the work's crashing writes no core file: the crash is described already, and a
// core of a module that used up its memory is as large as its limit.
void WriteNoCore() {
  const rlimit none = {0, 0};
  setrlimit(RLIMIT_CORE, &none);
}

// Every descriptor above standard error but the result pipe and the input channel (the two
// lowest above it, in that order) is closed: the pipes of the tasks beside this one, and
// whatever else channel-host holds, are not the work's. The pipes are never standard streams:
// main holds those open (HoldStandardStreams).
void KeepOnlyDescriptors(int& result, int& input) {
  const int kept = STDERR_FILENO + 1;
  const int movedResult = fcntl(result, F_DUPFD, kept + 2);
  const int movedInput = fcntl(input, F_DUPFD, kept + 2);
  close(result);
  close(input);
  dup2(movedResult, kept);
  dup2(movedInput, kept + 1);
  close_range(kept + 2, ~0U, 0);
  result = kept;
  input = kept + 1;
}

// The interrupts that end channel-host end this process as the signal would.
void DefaultSignals() {
  const int interrupts[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
  for (int number : interrupts) signal(number, SIG_DFL);
}

[[noreturn]] void BecomeWork(const IsolatedTask& task, const IsolationLimits& limits, pid_t parent,
                             int result, int output, int input) {
  EndWithParent(parent);
  setpgid(0, 0);
  DefaultSignals();
  const int nothing = open("/dev/null", O_RDONLY);
  if (nothing >= 0) dup2(nothing, STDIN_FILENO);
  if (!task.passOutput) {
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
  }
  if (nothing > STDERR_FILENO) close(nothing);
  close(output);
  KeepOnlyDescriptors(result, input);
  resultPipe = result;
  inputChannel = input;
  processLimits = limits;
  LimitMemory(limits);
  WriteNoCore();
  RunWork(*task.work, task.wordCount, task.words);
}

void CloseIfOpen(int& descriptor) {
  if (descriptor >= 0) close(descriptor);
  descriptor = -1;
}

// Reads what the pipe holds now; closes it at its end.
void Drain(RunningTask& running, int& descriptor, bool result) {
  unsigned char bytes[16384];
  while (descriptor >= 0) {
    const ssize_t got = read(descriptor, bytes, sizeof bytes);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return;  // nothing more for now
    if (got == 0) {
      CloseIfOpen(descriptor);
      return;
    }
    if (result) {
      TakeResultBytes(running, bytes, static_cast<size_t>(got));
    } else {
      TakeOutputBytes(running, bytes, static_cast<size_t>(got));
    }
  }
}

void Finish(RunningTask& running, int status, const IsolationLimits& limits) {
  Drain(running, running.process.resultRead, true);
  Drain(running, running.process.outputRead, false);
  CloseIfOpen(running.process.resultRead);
  CloseIfOpen(running.process.outputRead);
  CloseIfOpen(running.process.inputWrite);
  char ending[96];
  if (WIFSIGNALED(status)) {
    FormatText(ending, sizeof ending, "crashed: %s (signal %d)", strsignal(WTERMSIG(status)),
               WTERMSIG(status));
  } else {
    FormatText(ending, sizeof ending, "ended without a result (exit status %d)",
               WIFEXITED(status) ? WEXITSTATUS(status) : status);
  }
  EndRunning(running, WIFSIGNALED(status) ? IsolatedCrashed : IsolatedEndedEarly, ending, limits);
}

// Reaps the process when it has ended, after ending what it left running in its group.
bool Reap(RunningTask& running, const IsolationLimits& limits) {
  siginfo_t ended = {};
  if (waitid(P_PID, running.process.id, &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
      ended.si_pid != running.process.id) {
    return false;
  }
  kill(-running.process.id, SIGKILL);  // the group lives while its leader is unreaped
  int status = 0;
  while (waitpid(running.process.id, &status, 0) < 0 && errno == EINTR) {
  }
  Finish(running, status, limits);
  return true;
}

}  // namespace

bool WriteToResultPipe(const void* bytes, size_t size) {
  return WriteFully(resultPipe, bytes, size);
}

bool ReadFromInputChannel(void* bytes, size_t size) {
  return ReadFully(inputChannel, bytes, size);
}

bool WriteAnswer(const void* bytes, size_t size) {
  return WriteFrame(AnswerFrame, bytes, size);
}

bool NearOwnMemoryLimit() {
  return NearMemoryLimit(PeakAddressSpace(), processLimits);
}

void SayBeforeEndingAtExit() {
  atexit(SayBeforeEnding);
}

void EndWorkProcess(int status) {
  _exit(status);
}

int ProcessorCount() {
  cpu_set_t usable;
  if (sched_getaffinity(0, sizeof usable, &usable) == 0) return CPU_COUNT(&usable);
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

long long Milliseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool StartPlatformProcess(RunningTask& running, const IsolationLimits& limits) {
  int result[2], output[2], input[2];
  IsolatedOutcome& outcome = running.task->outcome;
  if (pipe(result) != 0) {
    FormatText(outcome.reason, sizeof outcome.reason, "no pipe to a process: %s", strerror(errno));
    return false;
  }
  if (pipe(output) != 0) {
    FormatText(outcome.reason, sizeof outcome.reason, "no pipe to a process: %s", strerror(errno));
    close(result[0]);
    close(result[1]);
    return false;
  }
  // A socket, not a pipe: sending to a process that has ended is an error, not SIGPIPE.
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, input) != 0) {
    FormatText(outcome.reason, sizeof outcome.reason, "no channel for a process's input: %s",
               strerror(errno));
    const int opened[] = {result[0], result[1], output[0], output[1]};
    for (int descriptor : opened) close(descriptor);
    return false;
  }
  fflush(nullptr);  // what is buffered here is not the work's to write again
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    close(result[0]);
    close(output[0]);
    close(input[0]);
    BecomeWork(*running.task, limits, parent, result[1], output[1], input[1]);
  }
  close(result[1]);
  close(output[1]);
  close(input[1]);
  if (child < 0) {
    FormatText(outcome.reason, sizeof outcome.reason, "no process for it: %s", strerror(errno));
    close(result[0]);
    close(output[0]);
    close(input[0]);
    return false;
  }
  setpgid(child, child);
  fcntl(result[0], F_SETFL, O_NONBLOCK);
  fcntl(output[0], F_SETFL, O_NONBLOCK);
  running.process = {child, result[0], output[0], input[0]};
  return true;
}

bool SendPlatformInput(RunningTask& running, const void* bytes, size_t size, char* why,
                       size_t whySize) {
  const unsigned char* next = static_cast<const unsigned char*>(bytes);
  for (size_t sent = 0; sent < size;) {
    const ssize_t written =
        send(running.process.inputWrite, next + sent, size - sent, MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    // A process that has ended before reading is told by its ending.
    if (written < 0 && errno == EPIPE) return true;
    if (written <= 0) {
      FormatText(why, whySize, "its input could not be sent to its process: %s", strerror(errno));
      return false;
    }
    sent += static_cast<size_t>(written);
  }
  return true;
}

void ClosePlatformInput(RunningTask& running) {
  CloseIfOpen(running.process.inputWrite);
}

void WaitForRunning(RunningTask* running, int count, int milliseconds,
                    const IsolationLimits& limits) {
  pollfd* waiting = static_cast<pollfd*>(calloc(2 * static_cast<size_t>(count), sizeof *waiting));
  if (!waiting) return;
  int watched = 0;
  bool ending = false;  // a process sent its result or closed its pipe: it is about to end
  for (int i = 0; i < count; ++i) {
    const PlatformProcess& process = running[i].process;
    ending |= running[i].streams.resultComplete || process.resultRead < 0;
    // Work that marks each of many steps is not woken for every mark: they are read now and then.
    if (process.resultRead >= 0 && !limits.timeoutPerStep) {
      waiting[watched++] = {process.resultRead, POLLIN, 0};
    }
    if (process.outputRead >= 0) waiting[watched++] = {process.outputRead, POLLIN, 0};
  }
  // A process the work started may hold the pipes open: look for ends now and then anyway.
  const int most = ending ? 1 : limits.timeoutPerStep ? 10 : 50;
  poll(waiting, watched, milliseconds < most ? milliseconds : most);  // EINTR: look again
  free(waiting);
  for (int i = 0; i < count; ++i) {
    if (running[i].ended) continue;
    Drain(running[i], running[i].process.resultRead, true);
    Drain(running[i], running[i].process.outputRead, false);
    Reap(running[i], limits);
  }
}

void KillPlatformProcess(RunningTask& running) {
  kill(-running.process.id, SIGKILL);
  kill(running.process.id, SIGKILL);
  int status = 0;
  while (waitpid(running.process.id, &status, 0) < 0 && errno == EINTR) {
  }
  Drain(running, running.process.outputRead, false);
  CloseIfOpen(running.process.resultRead);
  CloseIfOpen(running.process.outputRead);
  CloseIfOpen(running.process.inputWrite);
}
