// What a host relies on a module's calls to leave as they found it, taken at one moment: the
// floating-point control (the x87 control word and the SSE control bits, not their flags of
// what happened), the C library's locale, the working folder, the fault handlers, the
// environment, the file-creation mask, the calling thread's scheduling and signal mask, and the
// standard streams and their buffering.
#pragma once

#include "channel-host/harness/host_state/environment_state.h"
#include "channel-host/harness/host_state/exception_handlers.h"
#include "channel-host/harness/host_state/signal_mask.h"
#include "channel-host/harness/host_state/standard_streams.h"
#include "channel-host/harness/host_state/stream_buffering.h"
#include "channel-host/harness/host_state/thread_scheduling.h"
#include "channel-host/harness/host_state/working_folder_state.h"

struct HostState {
  unsigned short x87Control;
  unsigned sseControl;
  char locale[160];
  WorkingFolderState folder;
  ExceptionHandlers handlers;
  EnvironmentState environment;
  unsigned fileCreationMask;
  ThreadScheduling scheduling;
  SignalMask signalMask;
  StandardStreams streams;
  StreamBuffering buffering;
  // Whether all of it was taken, or only the floating-point control and the locale, read from
  // the processor and the C library: the rest asks the system (under Wine, some of it its
  // server) or copies the environment, too slow to take after every call of a long run.
  bool whole;

  static HostState Now();
  // Into this one, which is large: all of it, or with `whole` false the quick part only.
  void Take(bool whole);
  // The quick part taken anew, the rest left as it was taken.
  void TakeQuickPart();
  // What differs in `later`, as "the x87 control word went from 0x037f to 0x0b7f", or false;
  // the parts that need the system only when both took them.
  bool Differs(const HostState& later, char* what, unsigned long whatSize) const;
};
