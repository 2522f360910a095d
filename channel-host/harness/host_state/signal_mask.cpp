// The calling thread's signal mask, taken and compared.
#include "channel-host/harness/host_state/signal_mask.h"

#include <string.h>

#include "veltrane/base/format_text.h"

#if !defined(_WIN32)
#include <signal.h>

namespace {
const int MaskedSignals = 64;
}  // namespace
#endif

void SignalMask::Take() {
  // Stays 0 on Windows and when the mask cannot be read, so two such snapshots compare equal.
  blocked = 0;
#if !defined(_WIN32)
  sigset_t set;
  // With a null new set the first argument is ignored and the mask is only read.
  if (pthread_sigmask(SIG_BLOCK, nullptr, &set) != 0) return;
  for (int signal = 1; signal <= MaskedSignals && signal < NSIG; ++signal) {
    if (sigismember(&set, signal) == 1) blocked |= 1ULL << (signal - 1);
  }
#endif
}

bool SignalMask::Differs(const SignalMask& later, char* what, size_t whatSize) const {
  // The bits that differ, whichever way they went. If SIGINT (2) becomes blocked, bit 1 is set and
  // the search below stops at signal 2. It must end, since `changed` is not zero, and it names
  // only the lowest signal.
  const unsigned long long changed = blocked ^ later.blocked;
  if (!changed) return false;
  int signal = 1;
  while (!(changed & (1ULL << (signal - 1)))) ++signal;
  const bool nowBlocked = later.blocked & (1ULL << (signal - 1));
#if !defined(_WIN32)
  const char* name = sigabbrev_np(signal);
#else
  const char* name = nullptr;
#endif
  char named[24];
  if (name) {
    FormatText(named, sizeof named, "SIG%s", name);
  } else {
    FormatText(named, sizeof named, "signal %d", signal);
  }
  FormatText(what, whatSize, "the calling thread's signal mask %s %s",
             nowBlocked ? "now blocks" : "no longer blocks", named);
  return true;
}
