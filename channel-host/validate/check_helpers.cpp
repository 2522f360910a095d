#include "check_helpers.h"

#include "../../veltrane/engine_control.h"
#include "../../veltrane/journal.h"
#include "../harness/channel_class.h"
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

void PassesOfEachInstance(ValidationTarget& target, PassesWatched passes, CheckResult& result) {
  RawChannel channel(NewChannel(target));
  bool none = passes(target, channel.Channel(), "", result);
  ChannelClass type;
  char why[160];
  if (none && FindChannelClass(target.path, target.module, type, why, sizeof why)) {
    RawChannel copy(CopyOf(type, channel.Channel()));
    if (copy.Channel()) {
      none = passes(target, copy.Channel(), " of a copy", result);
      copy.Delete();
    }
  }
  FileBytes saved;
  SaveOrEmpty(target, channel.Channel(), saved);
  RawChannel loaded(NewChannel(target));
  bool accepted = false;
  if (none && saved.size && LoadFromBytes(loaded.Channel(), saved, &accepted)) {
    passes(target, loaded.Channel(), " after a load", result);
  }
  loaded.Delete();
  channel.Delete();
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
