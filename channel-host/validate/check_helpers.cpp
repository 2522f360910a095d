#include "check_helpers.h"

#include <string.h>

#include "../../veltrane/engine_control.h"
#include "../../veltrane/format_text.h"
#include "../../veltrane/journal.h"
#include "../../veltrane/shown_text.h"

void Pass(Ozm_Channel* channel) {
  BeginFrame();
  JournalReset();
  channel->CallChannel();
}

ValueChildren::ValueChildren(Ozm_Channel* channel) {
  JournalPause pause;
  for (int slot = 0; slot < 3 && slot < channel->GetChildCreationCount(); ++slot) {
    values[slot] = new StandInValue(0.5);
    channel->ConnectChild(slot, values[slot]);
  }
}

ValueChildren::~ValueChildren() {
  for (StandInValue* value : values) delete value;
}

void SaveOrEmpty(ValidationTarget& target, Ozm_Channel* channel, FileBytes& file) {
  char why[160];
  FileBytes saved;
  if (SaveToBytes(channel, target.module.getType()->primaryGuid, saved, why, sizeof why)) {
    file.Append(saved.bytes, saved.size);
  }
}

Ozm_Channel* NewChangedChannel(ValidationTarget& target) {
  Ozm_Channel* channel = NewChannel(target);
  FileBytes saved, changed;
  SaveOrEmpty(target, channel, saved);
  bool accepted = false;
  if (saved.size && ChangedSettings(saved, 0, changed)) LoadFromBytes(channel, changed, &accepted);
  return channel;
}

bool SavedDifference(const FileBytes& a, const FileBytes& b, char* what, size_t whatSize) {
  if (a.size == b.size && (a.size == 0 || memcmp(a.bytes, b.bytes, a.size) == 0)) return false;
  SavedBlock block, other;
  for (unsigned long offset = FirstSavedBlock(); ReadSavedBlock(a, offset, &block);
       offset = block.next) {
    if (!FindSavedBlock(b, block.tag, &other) || other.size != block.size ||
        memcmp(a.bytes + block.payload, b.bytes + other.payload, block.size) != 0) {
      FormatText(what, whatSize, "block \"%s\"", ShownText(block.tag).text);
      return true;
    }
  }
  FormatText(what, whatSize, "the saved bytes (%lu, then %lu)", a.size, b.size);
  return true;
}
