// The module's load for a check, with the threads, type constructions and host state it left.
#include "channel-host/validate/validation_target.h"

#include "channel-host/harness/host_state/host_state.h"
#include "channel-host/harness/lifetime/thread_watch.h"
#include "veltrane/engine/engine_control.h"

bool LoadTargetModule(const char* path, ValidationTarget& target) {
  const int threadsBefore = RunningThreads();
  const unsigned long typesBefore = ChannelTypeConstructions();
  const HostState stateBefore = HostState::Now();
  target.entryPointsFound = LoadChannelModule(path, &target.module, target.loadError,
                                              sizeof target.loadError, &target.opened);
  const int threadsAfter = RunningThreads();
  target.threadsStartedAtLoad =
      threadsBefore < 0 || threadsAfter < 0 ? -1 : threadsAfter - threadsBefore;
  target.typesConstructedAtLoad = ChannelTypeConstructions() - typesBefore;
  if (!stateBefore.Differs(HostState::Now(), target.stateChangedAtLoad,
                           sizeof target.stateChangedAtLoad)) {
    target.stateChangedAtLoad[0] = '\0';
  }
  return target.entryPointsFound;
}
