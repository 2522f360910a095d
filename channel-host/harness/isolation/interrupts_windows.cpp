// Windows: Ctrl-C and Ctrl-Break end every isolated process, or let the command report first.
#include <windows.h>

#include "channel-host/harness/isolation/interrupts.h"

namespace {

// The console's event numbers plus one; 0 while none came.
volatile LONG interruptedBy = 0;
volatile LONG caught = 0;
volatile LONG isolating = 0;

// Called on a thread of its own. Returning FALSE leaves the event to the default, which ends the
// process, and with it each task's job.
// A second interrupt ends channel-host at once, whatever it was finishing.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  const bool first =
      InterlockedCompareExchange(&interruptedBy, static_cast<LONG>(event) + 1, 0) == 0;
  return first && (caught || isolating);
}

}  // namespace

void WatchInterrupts() {
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void CatchInterrupts() {
  InterlockedExchange(&caught, 1);
}

bool Interrupted() {
  return interruptedBy != 0;
}

const char* InterruptName() {
  switch (interruptedBy) {
    case CTRL_C_EVENT + 1:
      return "Ctrl-C";
    case CTRL_BREAK_EVENT + 1:
      return "Ctrl-Break";
    default:
      return nullptr;
  }
}

int InterruptedExitStatus() {
  return 130;  // as a shell says of SIGINT
}

void SetIsolating(bool on) {
  InterlockedExchange(&isolating, on ? 1 : 0);
}

void EndIfNotCaught() {
  if (interruptedBy && !caught) ExitProcess(static_cast<UINT>(InterruptedExitStatus()));
}
