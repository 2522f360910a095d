// Checks of passes over the life of an instance: frame after frame, and what each pass asks
// of the device.

#include "channel-host/harness/channel_rules/journal_rules.h"
#include "channel-host/harness/channel_rules/saved_channel.h"
#include "channel-host/harness/module_file/channel_class.h"
#include "channel-host/validate/check_functions.h"
#include "channel-host/validate/check_helpers.h"
#include "channel-host/validate/new_channel.h"
#include "host/direct_graphics.h"
#include "veltrane/base/format_text.h"
#include "veltrane/engine/engine_control.h"
#include "veltrane/journal/journal.h"

namespace {

// A pass in each of many new frames, which must clear once in each.
bool ClearsOnceEachFrame(Ozm_Channel* channel, const char* when, CheckResult& result) {
  ValueChildren children(channel);
  for (int frame = 1; frame <= ManyFrames; ++frame) {
    Pass(channel);
    // The count is compared with 1 in every frame, not with a running total, so this relies on the
    // journal holding the latest pass alone.
    const int clears = CountJournalRecords(JournaledCall::Clear);
    if (clears == 1) continue;
    char observed[96];
    // `when` carries its own leading space: two clears in the seventh frame of a copy read "2
    // clears in frame 7 of a copy".
    FormatText(observed, sizeof observed, "%d clears in frame %d%s", clears, frame, when);
    Fail(result, observed, "one clear in every frame");
    return false;
  }
  return true;
}

}  // namespace

// Runs the same frames in up to three stages: on a fresh instance, on a copy of it, and on the
// first instance again after it loads its own saved bytes. `clearing` carries the verdict along,
// so a failed stage keeps later ones from overwriting its failure.
void CheckManyFrames(ValidationTarget& target, CheckResult& result) {
  RawChannel channel(NewChannel(target));
  bool clearing = ClearsOnceEachFrame(channel.Channel(), "", result);
  ChannelClass type;
  char why[160];
  // A module whose copy operations are not found is not failed here; the copy stage is left out
  // and `why` goes unreported.
  if (clearing && FindChannelClass(target.path, target.module, type, why, sizeof why)) {
    RawChannel copy(CopyOf(type, channel.Channel()));
    if (copy.Channel()) {
      clearing = ClearsOnceEachFrame(copy.Channel(), " of a copy", result);
      copy.Delete();
    }
  }
  FileBytes saved;
  SaveOrEmpty(target, channel.Channel(), saved);
  bool accepted = false;
  // The order of the tests matters: nothing is loaded into the channel once a stage has failed or
  // when nothing was saved.
  if (clearing && saved.size && LoadFromBytes(channel.Channel(), saved, &accepted)) {
    ClearsOnceEachFrame(channel.Channel(), " after it loaded what it saved", result);
  }
  channel.Delete();
}

namespace {

// Every Clear of one pass on a device with or without a stencil buffer is one the device takes.
bool ClearsValidly(ValidationTarget& target, StandInDirectGraphics& graphics, bool stencil,
                   CheckResult& result) {
  // Shared before the channel is made, so that an instance looking up its service during InitDLL
  // finds this one.
  ShareChannel(DirectGraphicsTypeGuid, &graphics);
  Ozm_Channel* channel = NewChannel(target);
  ValueChildren children(channel);
  Pass(channel);
  const char* fault = nullptr;
  const int clear = InvalidClear(stencil, &fault);
  // A negative index means that no Clear was faulted; otherwise the index picks the journal line
  // to quote.
  const bool valid = clear < 0;
  if (!valid) {
    char observed[sizeof result.observed];
    FormatText(observed, sizeof observed, "%s, on a device %s a stencil buffer: %s", fault,
               stencil ? "with" : "without", JournalLine(clear));
    Fail(result, observed, "calls the device takes");
  }
  delete channel;
  // Reached on success and failure alike. `graphics` may be the caller's local, so leaving it
  // shared would give later lookups a dangling pointer.
  ShareChannel(DirectGraphicsTypeGuid, target.graphics);
  return valid;
}

}  // namespace

void CheckClearArguments(ValidationTarget& target, CheckResult& result) {
  // Stops at the first failure, since the second run would write over it.
  if (!ClearsValidly(target, *target.graphics, true, result)) return;
  GraphicsSettings settings;
  // Both devices have the same size, so a Clear is not judged against other dimensions in the
  // second run.
  settings.width = target.graphics->Width();
  settings.height = target.graphics->Height();
  settings.hasStencilBuffer = false;
  StandInDirectGraphics withoutStencil(settings);
  if (!withoutStencil.Device()) {
    Fail(result, withoutStencil.Error(), "a device without a stencil buffer to check on");
    return;
  }
  ClearsValidly(target, withoutStencil, false, result);
}
