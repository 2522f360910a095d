// Checks of what an instance leaves behind in the host's process: memory it does not give back,
// threads, and the state of the process that the host relies on.
#include "channel-host/harness/heap/module_heap.h"
#include "channel-host/harness/host_state/host_state.h"
#include "channel-host/harness/lifetime/module_unload.h"
#include "channel-host/harness/lifetime/thread_watch.h"
#include "channel-host/harness/module_file/channel_class.h"
#include "channel-host/validate/check_functions.h"
#include "channel-host/validate/check_helpers.h"
#include "channel-host/validate/check_isolation.h"
#include "channel-host/validate/new_channel.h"
#include "veltrane/base/format_text.h"
#include "veltrane/engine/engine_control.h"
#include "veltrane/engine/ozm_list.h"

namespace {

// Every block given to the module since `heap` began watching has gone back.
bool AllGivenBack(const ModuleHeap& heap, const char* what, CheckResult& result) {
  // Half the size of `observed`, which leaves room for the words around the list of blocks.
  char blocks[sizeof result.observed / 2];
  const int kept = heap.Outstanding(blocks, sizeof blocks);
  char observed[sizeof result.observed];
  // Comes before the count of kept blocks, since a watch that lost track of some cannot vouch for
  // that number, not even for zero.
  if (ModuleHeap::LostCount()) {
    FormatText(observed, sizeof observed,
               "%s: the heap watch ran out of memory to follow the module's blocks", what);
  } else if (kept) {
    FormatText(observed, sizeof observed, "%s kept %d heap block%s after it was deleted: %s", what,
               kept, kept == 1 ? "" : "s", blocks);
  } else {
    return true;
  }
  Fail(result, observed, "every block given back on delete");
  return false;
}

}  // namespace

// Watches three lives in turn: an instance that passed, a copy together with an assigned instance,
// and one that loaded saved bytes. Each has a heap watch of its own, so that a kept block is
// blamed on the right one, and the first failure ends the check.
void CheckFreesOnDelete(ValidationTarget& target, CheckResult& result) {
  // One instance first, so that what the module keeps for all its instances is made before the
  // watch begins.
  RawChannel(NewChannel(target)).Delete();
  FileBytes saved;
  {
    // The bytes for the last stage are made by an instance outside the watches; if it saves
    // nothing, that stage is left out.
    RawChannel channel(NewChannel(target));
    SaveOrEmpty(target, channel.Channel(), saved);
    channel.Delete();
  }
  ChannelClass type;
  char why[160];
  const bool copies = FindChannelClass(target.path, target.module, type, why, sizeof why);
  {
    ModuleHeap heap(target.module, ModuleHeap::Counting);
    RawChannel channel(NewChannel(target));
    {
      // This scope closes before the delete, so the value children are gone when the blocks are
      // counted.
      ValueChildren children(channel.Channel());
      Pass(channel.Channel());
    }
    channel.Delete();
    if (!AllGivenBack(heap, "an instance that passed", result)) return;
  }
  if (copies) {
    // Made before the watch begins and deleted after the count, so its own blocks are not mistaken
    // for ones that the copy kept.
    RawChannel source(NewChannel(target));
    ModuleHeap heap(target.module, ModuleHeap::Counting);
    RawChannel copy(CopyOf(type, source.Channel()));
    // Made under the watch, so blocks it held before the assignment count as well: an assignment
    // that drops them without freeing them fails here.
    RawChannel assigned(NewChannel(target));
    Assign(type, assigned.Channel(), source.Channel());
    if (copy.Channel()) copy.Delete();
    assigned.Delete();
    // Kept in a variable so that `source` is deleted on failure too.
    const bool back = AllGivenBack(heap, "a copy or an assigned instance", result);
    source.Delete();
    if (!back) return;
  }
  if (saved.size) {
    ModuleHeap heap(target.module, ModuleHeap::Counting);
    RawChannel channel(NewChannel(target));
    bool accepted = false;
    // `accepted` is not looked at: a load that was refused has to give its memory back just the
    // same.
    LoadFromBytes(channel.Channel(), saved, &accepted);
    channel.Delete();
    AllGivenBack(heap, "an instance that loaded", result);
  }
}

void CheckThreads(ValidationTarget& target, CheckResult& result) {
  char observed[160];
  // A thread started at load would already be part of the `before` count below and so go unnoticed
  // there.
  if (target.threadsStartedAtLoad > 0) {
    FormatText(observed, sizeof observed, "%d thread%s started while the module loaded",
               target.threadsStartedAtLoad, target.threadsStartedAtLoad == 1 ? "" : "s");
    Fail(result, observed, "none");
    return;
  }
  const int before = RunningThreads();
  // Three readings are compared with `before`: threads running while the instance lives, threads
  // running after its delete, and threads the module asked to start.
  int beside = before, after = before, asked = 0;
  {
    ThreadStarts starts(target.module);
    RawChannel channel(NewChannel(target));
    ValueChildren children(channel.Channel());
    for (int frame = 0; frame < 3; ++frame) Pass(channel.Channel());
    FileBytes saved;
    SaveOrEmpty(target, channel.Channel(), saved);
    bool accepted = false;
    if (saved.size) LoadFromBytes(channel.Channel(), saved, &accepted);
    beside = RunningThreads();
    channel.Delete();
    after = RunningThreads();
    asked = starts.Count();
  }
  // Tested first because it also catches a thread that started and ended between the readings.
  // With none asked for, 4 threads before and 5 beside the instance give "1 thread running beside
  // an instance".
  if (asked > 0) {
    FormatText(observed, sizeof observed, "an instance started %d thread%s", asked,
               asked == 1 ? "" : "s");
  } else if (beside > before) {
    FormatText(observed, sizeof observed, "%d thread%s running beside an instance", beside - before,
               beside - before == 1 ? "" : "s");
  } else if (after > before) {
    FormatText(observed, sizeof observed, "%d thread%s left running after delete", after - before,
               after - before == 1 ? "" : "s");
  } else {
    return;
  }
  Fail(result, observed, "no thread of the module's");
}

namespace {

// Whether the call just made, named by `call`, left the host's state as `before` holds it.
bool StateKept(const HostState& before, const char* call, CheckResult& result) {
  char what[192];
  // `what` is filled with the difference, which the failure then puts after the name of the call.
  if (!before.Differs(HostState::Now(), what, sizeof what)) return true;
  char observed[sizeof result.observed];
  FormatText(observed, sizeof observed, "%s: %s", call, what);
  Fail(result, observed, "the host's state as the call found it");
  return false;
}

}  // namespace

void CheckLeavesHostState(ValidationTarget& target, CheckResult& result) {
  if (target.stateChangedAtLoad[0]) {
    char observed[sizeof result.observed];
    FormatText(observed, sizeof observed, "loading the module: %s", target.stateChangedAtLoad);
    Fail(result, observed, "the host's state as the load found it");
    return;
  }
  // One snapshot serves every comparison. As the check returns at the first difference, the call
  // it names is the first after which a change was seen.
  const HostState before = HostState::Now();
  RawChannel channel(NewChannel(target));
  // Each early return deletes the channel explicitly, so a new step added here must do the same.
  if (!StateKept(before, "InitDLL", result)) return channel.Delete();
  Ozm_List dependencies;
  channel.DoDependencyInit(&dependencies);
  if (!StateKept(before, "DoDependencyInit", result)) return channel.Delete();
  ValueChildren children(channel.Channel());
  Pass(channel.Channel());
  if (!StateKept(before, "a pass", result)) return channel.Delete();
  FileBytes saved;
  SaveOrEmpty(target, channel.Channel(), saved);
  if (!StateKept(before, "SaveChannel", result)) return channel.Delete();
  bool accepted = false;
  if (saved.size) LoadFromBytes(channel.Channel(), saved, &accepted);
  if (!StateKept(before, "LoadChannel", result)) return channel.Delete();
  ChannelClass type;
  char why[160];
  if (FindChannelClass(target.path, target.module, type, why, sizeof why)) {
    RawChannel copy(CopyOf(type, channel.Channel()));
    if (copy.Channel()) {
      // Held until the copy is deleted, so that leaving on a failure does not abandon it.
      const bool kept = StateKept(before, "copy construction", result);
      copy.Delete();
      if (!kept) return channel.Delete();
    }
    Assign(type, channel.Channel(), channel.Channel());
    if (!StateKept(before, "assignment", result)) return channel.Delete();
  }
  channel.Delete();
  // Compared after the delete, and with nothing left to release, so the outcome needs no early
  // return.
  StateKept(before, "the deleting destructor", result);
}

void CheckUnload(ValidationTarget& target, CheckResult& result) {
  // Has the module make and destroy an instance first, so that the unload is tested on a module
  // that has been used.
  RawChannel(NewChannel(target)).Delete();
  // A crash or a hang from here on is the unload's: the check's outcome says so.
  MarkIsolatedProgress(CheckUnloadingModule);
  char left[sizeof result.observed];
  // Comes last because the module's code may be gone afterwards; nothing of it may be called from
  // here on.
  if (!UnloadModuleWatched(&target.module, left, sizeof left)) Fail(result, left, UnloadExpected);
}
