// Checks of instances: construction, InitDLL, the pass, copies and deletion.
#include <string.h>

#include "../../host/direct_graphics.h"
#include "../../veltrane/engine_control.h"
#include "../../veltrane/format_text.h"
#include "../../veltrane/journal.h"
#include "../harness/journal_rules.h"
#include "../harness/module_heap.h"
#include "../known_types.h"
#include "../raw_channel.h"
#include "check_functions.h"
#include "check_helpers.h"

void CheckWithoutService(ValidationTarget& target, CheckResult& result) {
  Ozm_Channel* complete = NewChannel(target);
  const int slotCount = complete->GetChildCreationCount();
  delete complete;

  ShareChannel(DirectGraphicsTypeGuid, nullptr);
  JournalReset();
  Ozm_Channel* channel = NewChannel(target);
  const int failedLookups = FailedLookups();
  const int messages = CountJournalLines("ShowDebugMessage(");
  char observed[128];
  char expected[128];
  if (messages != failedLookups) {
    FormatText(observed, sizeof observed, "%d message%s for %d failed lookup%s", messages,
               messages == 1 ? "" : "s", failedLookups, failedLookups == 1 ? "" : "s");
    FormatText(expected, sizeof expected, "%d, one for each", failedLookups);
    Fail(result, observed, expected);
  } else if (!channel->GetChannelName()[0] || channel->GetChildCreationCount() != slotCount) {
    FormatText(observed, sizeof observed, "name \"%s\", %d child slots", channel->GetChannelName(),
               channel->GetChildCreationCount());
    FormatText(expected, sizeof expected, "its name and %d child slots", slotCount);
    Fail(result, observed, expected);
  } else if (failedLookups > 0) {
    Pass(channel);
    if (JournalLineCount() > 0) Fail(result, JournalLine(0), "no host call in a pass");
  }
  delete channel;
  ShareChannel(DirectGraphicsTypeGuid, target.graphics);
}

void CheckChildSlots(ValidationTarget& target, CheckResult& result) {
  JournalReset();
  Ozm_Channel* channel = NewChannel(target);
  const int count = channel->GetChildCreationCount();
  int declared = 0;
  char observed[128] = "";
  for (int slot = 0; slot < count && !observed[0]; ++slot) {
    const ChildCreation* record = channel->GetChildCreateRecord(slot);
    if (!record) continue;
    ++declared;
    if (record->childIndex != slot) {
      FormatText(observed, sizeof observed, "the record for slot %d names slot %d", slot,
                 record->childIndex);
    }
  }
  const int received = CountJournalLines("SetChildCreateType(");
  if (observed[0]) {
    Fail(result, observed, "each record names its own slot");
  } else if (received != declared) {
    FormatText(observed, sizeof observed, "%d records sent, %d within the %d declared slots",
               received, declared, count);
    Fail(result, observed, "every record for a declared slot");
  }
  delete channel;
}

void CheckPassWithEmptySlots(ValidationTarget& target, CheckResult&) {
  Ozm_Channel* channel = NewChannel(target);
  Pass(channel);
  delete channel;
}

void CheckPassWithoutDevice(ValidationTarget& target, CheckResult& result) {
  Ozm_Channel* channel = NewChannel(target);
  ValueChildren children(channel);
  target.graphics->SetDeviceAvailable(false);
  Pass(channel);
  target.graphics->SetDeviceAvailable(true);
  const char* clear = FindJournalLine("Clear(");
  if (clear) Fail(result, clear, "no Clear without a device");
  delete channel;
}

void CheckPassInRenderedFrame(ValidationTarget& target, CheckResult& result) {
  Ozm_Channel* channel = NewChannel(target);
  ValueChildren children(channel);
  Pass(channel);
  JournalReset();
  channel->CallChannel();  // the same frame again
  const char* clear = FindJournalLine("Clear(");
  if (clear) Fail(result, clear, "no Clear in a frame already rendered");
  delete channel;
}

void CheckPassAllocatesNothing(ValidationTarget& target, CheckResult& result) {
  Ozm_Channel* channel = NewChannel(target);
  ValueChildren children(channel);
  BeginFrame();
  size_t allocations = 0;
  {
    ModuleHeap heap(target.module, ModuleHeap::Counting);
    channel->CallChannel();
    allocations = heap.Allocations();
  }
  if (allocations > 0) {
    char observed[64];
    FormatText(observed, sizeof observed, "%lu heap allocations in a pass",
               static_cast<unsigned long>(allocations));
    Fail(result, observed, "none");
  }
  delete channel;
}

void CheckInitDll(ValidationTarget& target, CheckResult& result) {
  const int Calls = 3;
  Ozm_Channel* made[Calls] = {};
  char observed[96];
  for (int call = 0; call < Calls && result.outcome == CheckPassed; ++call) {
    made[call] = NewChannel(target);
    for (int earlier = 0; earlier < call; ++earlier) {
      if (made[earlier] != made[call]) continue;
      FormatText(observed, sizeof observed, "call %d gave the instance of call %d", call + 1,
                 earlier + 1);
      Fail(result, observed, "a new instance on every call");
      made[call] = nullptr;
      break;
    }
  }
  for (Ozm_Channel* channel : made) delete channel;
  if (result.outcome != CheckPassed || !ModuleHeap::CanFail()) return;

  Ozm_Channel* starved = nullptr;
  {
    ModuleHeap heap(target.module, ModuleHeap::Failing);
    starved = target.module.initDll();  // a crash here fails the check
  }
  delete starved;  // made without the heap: not the host's business how
  Ozm_Channel* again = target.module.initDll();
  if (!again) {
    Fail(result, "InitDLL gave null once its heap had memory again", "a new channel");
    return;
  }
  delete again;
}

namespace {

// Each known setting of `channel`, alternately off and on from `firstOn`.
void SetPattern(RawChannel& channel, const KnownChannelType& type, bool firstOn) {
  for (int i = 0; i < type.settingCount; ++i) {
    channel.SetSetting(type.settings[i].setterEntry, (i % 2 == 0) == firstOn);
  }
}

// The first setting on which the two differ, or null.
const char* DifferentSetting(RawChannel& a, RawChannel& b, const KnownChannelType& type) {
  for (int i = 0; i < type.settingCount; ++i) {
    const int setter = type.settings[i].setterEntry;
    if (a.GetSetting(setter) != b.GetSetting(setter)) return type.settings[i].name;
  }
  return nullptr;
}

// The copy, made by `operation` into `made`, has the source's settings and looked nothing up.
void CheckCopy(RawChannel& source, RawChannel& made, const KnownChannelType& type, const char* what,
               CheckResult& result) {
  char observed[160];
  if (const char* lookup = FindJournalLine("GetSharedChannel(")) {
    FormatText(observed, sizeof observed, "%s made a lookup: %s", what, lookup);
    Fail(result, observed, "the source's service, borrowed");
  } else if (const char* message = FindJournalLine("ShowDebugMessage(")) {
    FormatText(observed, sizeof observed, "%s showed %s", what, message);
    Fail(result, observed, "no message");
  } else if (const char* setting = DifferentSetting(source, made, type)) {
    FormatText(observed, sizeof observed, "%s changed %s", what, setting);
    Fail(result, observed, "the source's settings");
  } else {
    ValueChildren children(made.Channel());
    Pass(made.Channel());
    if (!FindJournalLine("GetDevice() -> device")) {
      FormatText(observed, sizeof observed, "%s did not use the source's service", what);
      Fail(result, observed, "passes on the source's service");
    }
  }
}

}  // namespace

void CheckCopies(ValidationTarget& target, CheckResult& result) {
  const KnownChannelType* type = FindKnownChannelType(target.module.getType()->primaryGuid);
  if (!type) {
    result.outcome = CheckSkipped;
    FormatText(result.expected, sizeof result.expected,
               "the host knows no copy operations of this type");
    return;
  }
  const CopyOperation assign = FindCopyOperation(target, type->copyAssignmentSymbol);
  if (!FindCopyOperation(target, type->copyConstructorSymbol) || !assign) {
    Fail(result, !assign ? type->copyAssignmentSymbol : type->copyConstructorSymbol,
         "both copy operations exported");
    return;
  }
  RawChannel source(NewChannel(target));
  SetPattern(source, *type, false);

  JournalReset();
  RawChannel copy(CopyOf(target, *type, source.Channel()));
  CheckCopy(source, copy, *type, "copy construction", result);

  RawChannel assigned(NewChannel(target));
  SetPattern(assigned, *type, true);
  JournalReset();
  if (result.outcome == CheckPassed) {
    assign(assigned.Channel(), source.Channel());
    CheckCopy(source, assigned, *type, "assignment", result);
  }
  copy.Delete();
  assigned.Delete();
  source.Delete();
}

void CheckVirtualDelete(ValidationTarget& target, CheckResult& result) {
  Ozm_Channel* channel = NewChannel(target);
  JournalReset();
  delete channel;
  const int baseDestructors = CountJournalLines("~Ozm_Channel()");
  if (baseDestructors != 1) {
    char observed[64];
    FormatText(observed, sizeof observed, "the base's destructor ran %d times", baseDestructors);
    Fail(result, observed, "once");
  }
}
