#include "check_helpers.h"

#include "../../veltrane/engine_control.h"
#include "../../veltrane/journal.h"
#include "../harness/host_call.h"

void Pass(Ozm_Channel* channel) {
  BeginFrame();
  JournalReset();
  InPass call;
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
