// Checks of passes over the life of an instance: frame after frame, and what each pass asks
// of the device.
#include <stdio.h>
#include <string.h>

#include "../../host/direct_graphics.h"
#include "../../veltrane/engine_control.h"
#include "../../veltrane/format_text.h"
#include "../../veltrane/journal.h"
#include "../harness/journal_rules.h"
#include "../harness/saved_channel.h"
#include "check_functions.h"
#include "check_helpers.h"

namespace {

// One pass in a new frame, which must clear once.
bool ClearsOnce(Ozm_Channel* channel, const char* when, CheckResult& result) {
  Pass(channel);
  const int clears = CountJournalLines("Clear(");
  if (clears == 1) return true;
  char observed[96];
  FormatText(observed, sizeof observed, "%d clears in the frame %s", clears, when);
  Fail(result, observed, "one clear in every frame");
  return false;
}

}  // namespace

void CheckManyFrames(ValidationTarget& target, CheckResult& result) {
  Ozm_Channel* channel = NewChannel(target);
  ValueChildren children(channel);
  bool clearing = ClearsOnce(channel, "of its first pass", result) &&
                  ClearsOnce(channel, "after that", result) &&
                  ClearsOnce(channel, "after two frames", result);
  const KnownChannelType* type = FindKnownChannelType(target.module.getType()->primaryGuid);
  if (clearing && type) {
    Ozm_Channel* copy = CopyOf(target, *type, channel);
    if (copy) {
      ValueChildren copyChildren(copy);
      clearing = ClearsOnce(copy, "of a copy", result);
      RawChannel(copy).Delete();
    }
  }
  if (clearing) {
    FileBytes saved;
    char why[160];
    bool accepted = false;
    if (SaveToBytes(channel, target.module.getType()->primaryGuid, saved, why, sizeof why) &&
        LoadFromBytes(channel, saved, &accepted)) {
      ClearsOnce(channel, "after it loaded what it saved", result);
    }
  }
  delete channel;
}

namespace {

// Every Clear of one pass on a device with or without a stencil buffer is one the device takes.
bool ClearsValidly(ValidationTarget& target, StandInDirectGraphics& graphics, bool stencil,
                   CheckResult& result) {
  ShareChannel(DirectGraphicsTypeGuid, &graphics);
  Ozm_Channel* channel = NewChannel(target);
  ValueChildren children(channel);
  Pass(channel);
  bool valid = true;
  for (int i = 0; i < JournalLineCount() && valid; ++i) {
    const char* line = JournalLine(i);
    if (strncmp(line, "Clear(", 6) != 0) continue;
    const char* fault = ClearFault(line, stencil);
    if (!fault) continue;
    char observed[sizeof result.observed];
    FormatText(observed, sizeof observed, "%s, on a device %s a stencil buffer: %s", fault,
               stencil ? "with" : "without", line);
    Fail(result, observed, "calls the device takes");
    valid = false;
  }
  delete channel;
  ShareChannel(DirectGraphicsTypeGuid, target.graphics);
  return valid;
}

}  // namespace

void CheckClearArguments(ValidationTarget& target, CheckResult& result) {
  if (!ClearsValidly(target, *target.graphics, true, result)) return;
  GraphicsSettings settings;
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
