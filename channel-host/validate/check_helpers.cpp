// What checks of instances share: a pass in a frame of its own, Value children, changed settings.
#include "channel-host/validate/check_helpers.h"

#include "channel-host/harness/channel_rules/host_call.h"
#include "channel-host/harness/module_file/channel_class.h"
#include "channel-host/validate/new_channel.h"
#include "veltrane/engine/engine_control.h"
#include "veltrane/journal/journal.h"

// The reset follows BeginFrame so that what starting the frame records is dropped before the pass.
void Pass(Ozm_Channel* channel) {
  BeginFrame();
  JournalReset();
  InPass call;
  channel->CallChannel();
}

// Stops at the first broken call: once `when` is set the later steps are skipped, but the instance
// is still deleted.
const char* FirstBrokenCall(ValidationTarget& target, JournalRule& rule, const char** broken) {
  JournalReset();
  RawChannel channel(NewChannel(target));
  rule.Learn(channel);
  if ((*broken = rule.Broken())) {
    channel.Delete();
    return "the constructor";
  }
  const char* when = nullptr;
  // Lives until the function returns, so the children are still there when the channel is deleted
  // below.
  ValueChildren children(channel.Channel());
  for (int frame = 0; frame < 3 && !when; ++frame) {
    Pass(channel.Channel());
    if ((*broken = rule.Broken())) when = "a pass";
  }
  FileBytes saved;
  if (!when) {
    JournalReset();
    SaveOrEmpty(target, channel.Channel(), saved);
    if ((*broken = rule.Broken())) when = "saving";
  }
  // An empty file means that the channel could not save, so there is nothing to load and the step
  // is passed over.
  if (!when && saved.size) {
    JournalReset();
    bool accepted = false;
    LoadFromBytes(channel.Channel(), saved, &accepted);
    if ((*broken = rule.Broken())) when = "loading";
  }
  ChannelClass type;
  char why[160];
  if (!when && FindChannelClass(target.path, target.module, type, why, sizeof why)) {
    JournalReset();
    RawChannel copy(CopyOf(type, channel.Channel()));
    // The copy and the assignment share one journal, and the rule is asked once for both, before
    // the copy is deleted.
    if (copy.Channel()) Assign(type, copy.Channel(), channel.Channel());
    if ((*broken = rule.Broken())) when = "copying";
    if (copy.Channel()) copy.Delete();
  }
  // Drops the deletion of the copy, so that what the rule finds next comes from the original's
  // deletion. After a broken call the journal is left alone.
  if (!when) JournalReset();
  channel.Delete();
  if (!when && (*broken = rule.Broken())) when = "deleting";
  return when;
}

ValueChildren::ValueChildren(Ozm_Channel* channel) {
  JournalPause pause;
  // With five slots declared, three are filled; with one, values[1] and values[2] stay null, which
  // the destructor's delete accepts.
  for (int slot = 0; slot < 3 && slot < channel->GetChildCreationCount(); ++slot) {
    values[slot] = new StandInValue(0.5);
    channel->ConnectChild(slot, values[slot]);
  }
}

ValueChildren::~ValueChildren() {
  for (StandInValue* value : values) delete value;
}

// The file to load is saved after the first instance has run its passes, so it holds the settings
// as they stand then. Once `passes` returns false, no later instance is tried.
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

// Appends to `file`, so callers hand in an empty one. The reason for a failed save is dropped.
void SaveOrEmpty(ValidationTarget& target, Ozm_Channel* channel, FileBytes& file) {
  char why[160];
  FileBytes saved;
  if (SaveToBytes(channel, target.module.getType()->primaryGuid, saved, why, sizeof why)) {
    file.Append(saved.bytes, saved.size);
  }
}

// The caller must delete the instance. If nothing was saved or ChangedSettings fails, it is
// returned as constructed.
Ozm_Channel* NewChangedChannel(ValidationTarget& target) {
  Ozm_Channel* channel = NewChannel(target);
  FileBytes saved, changed;
  SaveOrEmpty(target, channel, saved);
  bool accepted = false;
  if (saved.size && ChangedSettings(saved, 0, changed)) LoadFromBytes(channel, changed, &accepted);
  return channel;
}
