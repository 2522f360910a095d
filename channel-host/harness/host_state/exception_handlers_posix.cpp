// POSIX: the action of every standard signal, to tell what a module replaced.
#include <signal.h>
#include <string.h>

#include "channel-host/harness/host_state/exception_handlers.h"
#include "veltrane/base/format_text.h"

namespace {

// "SIGSEGV", or "signal 40" for one without a name.
void SignalName(int signal, char* room, size_t size) {
  const char* abbreviation = sigabbrev_np(signal);
  if (abbreviation) {
    FormatText(room, size, "SIG%s", abbreviation);
  } else {
    FormatText(room, size, "signal %d", signal);
  }
}

// Null stands for an ordinary handler function, which Differs words differently for the earlier
// and the later side.
const char* ActionName(void* action) {
  if (action == reinterpret_cast<void*>(SIG_DFL)) return "the default action";
  if (action == reinterpret_cast<void*>(SIG_IGN)) return "ignoring it";
  return nullptr;
}

}  // namespace

void ExceptionHandlers::Take() {
  // Signal numbers start at 1, so element 0 is never filled in and Differs has to skip it.
  for (int signal = 1; signal < Signals; ++signal) {
    // Cleared first, so a signal whose action is not read compares equal between two snapshots
    // instead of comparing leftover memory.
    actions[signal] = nullptr;
    flags[signal] = 0;
    struct sigaction action;
    // The actions of SIGKILL and SIGSTOP are fixed.
    if (signal == SIGKILL || signal == SIGSTOP || sigaction(signal, nullptr, &action) != 0) {
      continue;
    }
    // SA_SIGINFO tells which of the two members holds the handler; they may share storage, so only
    // that one is read.
    actions[signal] = action.sa_flags & SA_SIGINFO ? reinterpret_cast<void*>(action.sa_sigaction)
                                                   : reinterpret_cast<void*>(action.sa_handler);
    flags[signal] = static_cast<unsigned long>(action.sa_flags);
  }
}

bool ExceptionHandlers::Differs(const ExceptionHandlers& later, char* what, size_t whatSize) const {
  // The signals of a crash first, then the others in their order.
  const int CrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
  const int crashSignals = sizeof CrashSignals / sizeof CrashSignals[0];
  // One loop makes two passes: i from 0 to 4 picks the crash signals, i = 5 gives signal 0, which
  // is skipped, and i = 6 to 36 gives signals 1 to 31. Crash signals met again in the second pass
  // have already compared equal.
  for (int i = 0; i < crashSignals + Signals; ++i) {
    const int signal = i < crashSignals ? CrashSignals[i] : i - crashSignals;
    if (signal == 0) continue;
    if (later.actions[signal] == actions[signal] && later.flags[signal] == flags[signal]) continue;
    char name[24];
    SignalName(signal, name, sizeof name);
    const char* from = ActionName(actions[signal]);
    const char* to = ActionName(later.actions[signal]);
    // Equal handlers here mean that only the flags differ. Tested before the names, or the message
    // would give the same action on both sides.
    if (later.actions[signal] == actions[signal]) {
      FormatText(what, whatSize, "the flags of %s's handler went from 0x%lx to 0x%lx", name,
                 flags[signal], later.flags[signal]);
    } else if (!from && !to) {
      FormatText(what, whatSize, "the handler of %s was replaced", name);
    } else {
      FormatText(what, whatSize, "the action of %s went from %s to %s", name,
                 from ? from : "a handler", to ? to : "a handler of the module's");
    }
    return true;
  }
  return false;
}
