// Interrupts of channel-host: natively SIGINT, SIGTERM and SIGHUP, on Windows Ctrl-C and
// Ctrl-Break. Whatever channel-host is doing, an interrupt ends the processes of every isolated
// task at once, so that none outlives it. A command that can still report what it has (validate,
// fuzz) calls CatchInterrupts: the isolation then returns early, each task not ended marked
// IsolatedInterrupted, and the command finishes its report and ends with InterruptedExitStatus.
// Without it, or at a second interrupt, channel-host ends as the interrupt would have ended it.
//
// SIGPIPE is ignored: a reader of standard output that went away makes a write error, reported
// at the end, and what channel-host writes to files is still written.
#pragma once

// Installs the handlers; main calls it first.
void WatchInterrupts();
void CatchInterrupts();

// Whether an interrupt came, and which: "SIGINT", "Ctrl-C"; null when none came.
bool Interrupted();
const char* InterruptName();
// 128 and the signal's number: 130 for SIGINT and Ctrl-C, 143 for SIGTERM, 129 for SIGHUP.
int InterruptedExitStatus();

// For the isolation: while it runs tasks an interrupt is left to it, which ends them and then
// calls EndIfNotCaught.
void SetIsolating(bool isolating);
void EndIfNotCaught();
