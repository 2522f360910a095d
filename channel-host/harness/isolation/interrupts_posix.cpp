// POSIX: SIGINT, SIGTERM and SIGHUP end every isolated process, or let the command report first.
#include <signal.h>

#include "channel-host/harness/isolation/interrupts.h"

namespace {

const int InterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t interruptedBy = 0;
volatile sig_atomic_t caught = 0;
volatile sig_atomic_t isolating = 0;

void EndBy(int number) {
  signal(number, SIG_DFL);
  raise(number);
}

// A second interrupt ends channel-host at once, whatever it was finishing.
void OnInterrupt(int number) {
  if (interruptedBy || (!caught && !isolating)) EndBy(number);
  interruptedBy = number;
}

}  // namespace

void WatchInterrupts() {
  struct sigaction interrupt = {};
  interrupt.sa_handler = OnInterrupt;
  sigemptyset(&interrupt.sa_mask);
  for (int number : InterruptSignals) sigaction(number, &interrupt, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

void CatchInterrupts() {
  caught = 1;
}

bool Interrupted() {
  return interruptedBy != 0;
}

const char* InterruptName() {
  switch (interruptedBy) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return nullptr;
  }
}

int InterruptedExitStatus() {
  return 128 + interruptedBy;
}

void SetIsolating(bool on) {
  isolating = on;
}

void EndIfNotCaught() {
  if (interruptedBy && !caught) EndBy(interruptedBy);
}
