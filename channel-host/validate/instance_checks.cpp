// Checks of instances: construction, InitDLL, the pass, copies and deletion.
#include <string.h>

#include "channel-host/harness/channel_rules/host_call.h"
#include "channel-host/harness/channel_rules/journal_rules.h"
#include "channel-host/harness/channel_rules/raw_channel.h"
#include "channel-host/harness/heap/module_heap.h"
#include "channel-host/harness/module_file/channel_class.h"
#include "channel-host/validate/check_functions.h"
#include "channel-host/validate/check_helpers.h"
#include "channel-host/validate/new_channel.h"
#include "host/direct_graphics.h"
#include "veltrane/base/format_text.h"
#include "veltrane/engine/engine_control.h"
#include "veltrane/journal/journal.h"

// Makes one instance with the service to learn its name and slot count, then one without it to
// compare. The name is copied out because the first instance is deleted before the comparison.
void CheckWithoutService(ValidationTarget& target, CheckResult& result) {
  Ozm_Channel* complete = NewChannel(target);
  const int slotCount = complete->GetChildCreationCount();
  char name[80];
  FormatText(name, sizeof name, "%s", complete->GetChannelName());
  delete complete;

  ShareChannel(DirectGraphicsTypeGuid, nullptr);
  // Leaves out what the complete instance recorded, so that the lookups and messages counted next
  // come from the second one.
  JournalReset();
  Ozm_Channel* channel = NewChannel(target);
  const int failedLookups = FailedLookups();
  const int messages = ModuleMessages();
  char observed[128];
  char expected[128];
  // Compared as counts: two failed lookups with one message fail as "1 message for 2 failed
  // lookups", while a module that looks up nothing and says nothing goes on to the next test.
  if (messages != failedLookups) {
    FormatText(observed, sizeof observed, "%d message%s for %d failed lookup%s", messages,
               messages == 1 ? "" : "s", failedLookups, failedLookups == 1 ? "" : "s");
    FormatText(expected, sizeof expected, "%d, one for each", failedLookups);
    Fail(result, observed, expected);
  } else if (strcmp(channel->GetChannelName(), name) != 0 ||
             channel->GetChildCreationCount() != slotCount) {
    FormatText(observed, sizeof observed, "name \"%s\", %d child slot%s", channel->GetChannelName(),
               channel->GetChildCreationCount(), channel->GetChildCreationCount() == 1 ? "" : "s");
    FormatText(expected, sizeof expected, "\"%s\" and %d child slot%s, as with the service", name,
               slotCount, slotCount == 1 ? "" : "s");
    Fail(result, observed, expected);
  } else if (failedLookups > 0) {
    Pass(channel);
    if (JournalRecordCount() > 0) Fail(result, JournalLine(0), "no host call in a pass");
  }
  delete channel;
  ShareChannel(DirectGraphicsTypeGuid, target.graphics);
}

// Compares the records the host was sent while the instance was made with those it can read back
// slot by slot.
void CheckChildSlots(ValidationTarget& target, CheckResult& result) {
  JournalReset();
  Ozm_Channel* channel = NewChannel(target);
  const int count = channel->GetChildCreationCount();
  int declared = 0;
  char observed[128] = "";
  // Ends at the first record that names another slot, because a filled `observed` is also the
  // loop's stop signal.
  for (int slot = 0; slot < count && !observed[0]; ++slot) {
    const ChildCreation* record = channel->GetChildCreateRecord(slot);
    // A slot without a record is allowed; it just does not count as declared.
    if (!record) continue;
    ++declared;
    if (record->childIndex != slot) {
      FormatText(observed, sizeof observed, "the record for slot %d names slot %d", slot,
                 record->childIndex);
    }
  }
  // Catches records the loop cannot see. If a module with two slots sends records for slots 0, 1
  // and 2, three were received but at most two are found, and the check fails.
  const int received = CountJournalRecords(JournaledCall::SetChildCreateType);
  if (observed[0]) {
    Fail(result, observed, "each record names its own slot");
  } else if (received != declared) {
    FormatText(observed, sizeof observed, "%d records sent, %d within the %d declared slots",
               received, declared, count);
    Fail(result, observed, "every record for a declared slot");
  }
  delete channel;
}

// Compares nothing and leaves the result as it was: the pass has to return with no children in the
// slots, and a crash shows in how the check's process ends.
void CheckPassWithEmptySlots(ValidationTarget& target, CheckResult&) {
  Ozm_Channel* channel = NewChannel(target);
  Pass(channel);
  delete channel;
}

// A device gone before the first pass, then gone after one that cleared, then replaced by
// another: no Clear while there is none, and the next one on the device given instead.
void CheckPassWithoutDevice(ValidationTarget& target, CheckResult& result) {
  Ozm_Channel* channel = NewChannel(target);
  ValueChildren children(channel);
  char observed[sizeof result.observed];
  // The service stays shared; just its device goes away, so the instance can still find
  // DirectGraphics.
  target.graphics->SetDeviceAvailable(false);
  Pass(channel);
  // Given back before the journal is looked at, so that no outcome leaves the device unavailable
  // to what follows.
  target.graphics->SetDeviceAvailable(true);
  if (const int clear = FindJournalRecord(JournaledCall::Clear); clear >= 0) {
    Fail(result, JournalLine(clear), "no Clear without a device");
  } else {
    Pass(channel);
    // Remembers whether the module clears at all with a device. If it does not, the remaining
    // steps have nothing to compare and the check ends without a failure.
    const bool cleared = FindJournalRecord(JournaledCall::Clear) >= 0;
    target.graphics->SetDeviceAvailable(false);
    Pass(channel);
    target.graphics->SetDeviceAvailable(true);
    if (const int gone = cleared ? FindJournalRecord(JournaledCall::Clear) : -1; gone >= 0) {
      FormatText(observed, sizeof observed, "after the device was taken away: %s",
                 JournalLine(gone));
      Fail(result, observed, "no Clear without a device");
    } else if (cleared && !target.graphics->ChangeDevice()) {
      Fail(result, target.graphics->Error(), "another device to give");
    } else if (cleared) {
      Pass(channel);
      // Looked for before a missing Clear: a module that kept the old device may record no Clear
      // on the new one either, and this message tells which of the two happened.
      if (const int stale = FindJournalRecord(JournaledCall::RetiredDeviceClear); stale >= 0) {
        FormatText(observed, sizeof observed, "a Clear on the device taken away: %s",
                   JournalLine(stale));
        Fail(result, observed, "the Clear on the device given instead");
      } else if (FindJournalRecord(JournaledCall::Clear) < 0) {
        Fail(result, "no Clear once another device was given", "one on the new device");
      }
    }
  }
  delete channel;
}

void CheckPassInRenderedFrame(ValidationTarget& target, CheckResult& result) {
  Ozm_Channel* channel = NewChannel(target);
  ValueChildren children(channel);
  Pass(channel);
  // Drops the first pass's own Clear, so that one found below must come from the second call.
  JournalReset();
  {
    InPass call;
    // Called directly instead of through Pass, which would start a new frame.
    channel->CallChannel();  // the same frame again
  }
  const int clear = FindJournalRecord(JournaledCall::Clear);
  if (clear >= 0) Fail(result, JournalLine(clear), "no Clear in a frame already rendered");
  delete channel;
}

namespace {

// A pass in each of many frames, watched by the module's heap; false with a failure naming the
// first frame whose pass allocated.
bool PassesAllocateNothing(ValidationTarget& target, Ozm_Channel* channel, const char* when,
                           CheckResult& result) {
  ValueChildren children(channel);
  size_t allocations = 0;
  int frame = 0;
  {
    ModuleHeap heap(target.module, ModuleHeap::Counting);
    // The increment runs before the condition is tested again, so `frame` ends as a number counted
    // from one: an allocation in the very first pass leaves it at 1.
    for (; frame < ManyFrames && allocations == 0; ++frame) {
      BeginFrame();
      {
        InPass call;
        channel->CallChannel();
      }
      // Read while `heap` is still in scope; the failure text is formatted after the watch has
      // ended.
      allocations = heap.Allocations();
    }
  }
  if (allocations == 0) return true;
  char observed[128];
  FormatText(observed, sizeof observed, "%lu heap allocation%s in the pass of frame %d%s",
             static_cast<unsigned long>(allocations), allocations == 1 ? "" : "s", frame, when);
  Fail(result, observed, "none in any frame");
  return false;
}

}  // namespace

void CheckPassAllocatesNothing(ValidationTarget& target, CheckResult& result) {
  PassesOfEachInstance(target, PassesAllocateNothing, result);
}

// Tests InitDLL twice over: first that repeated calls give distinct instances, then, where the
// module's heap can be made to fail, that a call without memory does not crash and a later one
// works again.
void CheckInitDll(ValidationTarget& target, CheckResult& result) {
  const int Calls = 3;
  // The instances stay alive together until all calls are made. Were each deleted at once, the
  // heap could hand out the same address again and a new instance would look like an old one.
  Ozm_Channel* made[Calls] = {};
  char observed[96];
  for (int call = 0; call < Calls && result.outcome == CheckPassed; ++call) {
    made[call] = NewChannel(target);
    for (int earlier = 0; earlier < call; ++earlier) {
      if (made[earlier] != made[call]) continue;
      FormatText(observed, sizeof observed, "call %d gave the instance of call %d", call + 1,
                 earlier + 1);
      Fail(result, observed, "a new instance on every call");
      // The earlier entry already holds this pointer; clearing this one keeps the loop below from
      // deleting the instance twice.
      made[call] = nullptr;
      break;
    }
  }
  for (Ozm_Channel* channel : made) DeleteChannel(channel);
  if (result.outcome != CheckPassed || !ModuleHeap::CanFail()) return;

  Ozm_Channel* starved = nullptr;
  {
    ModuleHeap heap(target.module, ModuleHeap::Failing);
    InHostCall call("InitDLL");
    // Null and an instance are both accepted here, so the value is not tested.
    starved = target.module.initDll();  // a crash here fails the check
  }
  // The failing heap's scope has closed by now, so the deletion runs under the ordinary heap.
  DeleteChannel(starved);  // made without the heap: not the host's business how
  Ozm_Channel* again = nullptr;
  {
    InHostCall call("InitDLL");
    again = target.module.initDll();
  }
  if (!again) {
    Fail(result, "InitDLL gave null once its heap had memory again", "a new channel");
    return;
  }
  DeleteChannel(again);
}

// On a service of its own on the heap, so that a destructor that deletes the borrowed service
// frees what the heap gave and the check can say so.
void CheckVirtualDelete(ValidationTarget& target, CheckResult& result) {
  GraphicsSettings noDevice;
  noDevice.hasDevice = false;
  StandInDirectGraphics* service = new StandInDirectGraphics(noDevice);
  ShareChannel(DirectGraphicsTypeGuid, service);
  Ozm_Channel* channel = NewChannel(target);
  // Leaves the deletion below as the one source of the destructor calls counted later.
  JournalReset();
  delete channel;
  // Put back before `service` is examined, so that neither branch leaves the engine sharing a
  // deleted object.
  ShareChannel(DirectGraphicsTypeGuid, target.graphics);
  if (Destroyed(service)) {
    Fail(result, "the destructor deleted the DirectGraphics it borrowed from the engine",
         "the engine's service left to the engine");
    return;  // the module freed it
  }
  // Zero means the base's destructor was never reached, two that it ran twice; both fail.
  const int baseDestructors = CountJournalRecords(JournaledCall::ChannelDestructor);
  delete service;
  if (baseDestructors != 1) {
    char observed[64];
    FormatText(observed, sizeof observed, "the base's destructor ran %d times", baseDestructors);
    Fail(result, observed, "once");
  }
}
