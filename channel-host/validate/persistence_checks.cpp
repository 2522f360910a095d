// Checks of saving and loading, on channel files made in memory.
#include <stdlib.h>
#include <string.h>

#include "../../veltrane/channel_file_format.h"
#include "../../veltrane/engine_control.h"
#include "../../veltrane/format_text.h"
#include "../harness/saved_blocks.h"
#include "../harness/saved_channel.h"
#include "../known_types.h"
#include "../raw_channel.h"
#include "check_functions.h"

namespace {

const unsigned long FirstBlock = FirstSavedBlock();

// Saves, loads into a new instance, saves again: the same bytes, and the same settings.
bool CheckRoundTrip(ValidationTarget& target, RawChannel& channel, const char* state,
                    CheckResult& result) {
  const GUID typeGuid = target.module.getType()->primaryGuid;
  FileBytes first, second;
  char observed[192];
  char why[160];
  if (!SaveToBytes(channel.Channel(), typeGuid, first, why, sizeof why)) {
    FormatText(observed, sizeof observed, "%s: %s", state, why);
    Fail(result, observed, "a saved channel");
    return false;
  }
  RawChannel loaded(NewChannel(target));
  bool accepted = false;
  const bool loadedOk = LoadFromBytes(loaded.Channel(), first, &accepted);
  const bool savedAgain =
      loadedOk && SaveToBytes(loaded.Channel(), typeGuid, second, why, sizeof why);
  const KnownChannelType* type = FindKnownChannelType(typeGuid);
  const char* differentSetting = nullptr;
  for (int i = 0; type && savedAgain && i < type->settingCount; ++i) {
    const int setter = type->settings[i].setterEntry;
    if (channel.GetSetting(setter) != loaded.GetSetting(setter)) {
      differentSetting = type->settings[i].name;
    }
  }
  loaded.Delete();
  if (!loadedOk) {
    FormatText(observed, sizeof observed, "%s: loading what was saved %s", state,
               accepted ? "returned false" : "was rejected by the host");
    Fail(result, observed, "it loads");
  } else if (!savedAgain) {
    FormatText(observed, sizeof observed, "%s: saving the loaded channel: %s", state, why);
    Fail(result, observed, "a saved channel");
  } else if (first.size != second.size || memcmp(first.bytes, second.bytes, first.size) != 0) {
    unsigned long at = 0;
    while (at < first.size && at < second.size && first.bytes[at] == second.bytes[at]) ++at;
    FormatText(observed, sizeof observed,
               "%s: saved %lu bytes, then %lu, first differing at byte %lu", state, first.size,
               second.size, at);
    Fail(result, observed, "the same bytes");
  } else if (differentSetting) {
    FormatText(observed, sizeof observed, "%s: %s came back changed", state, differentSetting);
    Fail(result, observed, "the saved settings");
  }
  return result.outcome == CheckPassed;
}

}  // namespace

void CheckSaveLoadFixedPoint(ValidationTarget& target, CheckResult& result) {
  RawChannel channel(NewChannel(target));
  bool passed = CheckRoundTrip(target, channel, "default settings", result);
  const KnownChannelType* type = FindKnownChannelType(target.module.getType()->primaryGuid);
  for (int i = 0; type && passed && i < type->settingCount; ++i) {
    RawChannel changed(NewChannel(target));
    changed.SetSetting(type->settings[i].setterEntry, false);
    char state[64];
    FormatText(state, sizeof state, "%s off", type->settings[i].name);
    passed = CheckRoundTrip(target, changed, state, result);
    changed.Delete();
  }
  channel.Delete();
}

namespace {

// Loads one damaged file into a new instance, which must then still pass and save.
void CheckDamagedLoad(ValidationTarget& target, const FileBytes& file, const char* what,
                      bool baseMissing, CheckResult& result) {
  RawChannel channel(NewChannel(target));
  bool accepted = false;
  const bool loaded = LoadFromBytes(channel.Channel(), file, &accepted);
  BeginFrame();
  channel.CallChannel();
  FileBytes saved;
  char why[160];
  const bool usable =
      SaveToBytes(channel.Channel(), target.module.getType()->primaryGuid, saved, why, sizeof why);
  channel.Delete();
  char observed[160];
  if (baseMissing && loaded) {
    FormatText(observed, sizeof observed, "%s: LoadChannel returned true", what);
    Fail(result, observed, "false when the base's part is missing");
  } else if (!usable) {
    FormatText(observed, sizeof observed, "%s: then saving it: %s", what, why);
    Fail(result, observed, "a usable instance");
  }
}

}  // namespace

void CheckDamagedFiles(ValidationTarget& target, CheckResult& result) {
  FileBytes file;
  Ozm_Channel* channel = NewChannel(target);
  char why[160];
  const bool saved =
      SaveToBytes(channel, target.module.getType()->primaryGuid, file, why, sizeof why);
  delete channel;
  if (!saved) {
    Fail(result, why, "a saved channel to damage");
    return;
  }
  FileBytes truncated, newerVersion;
  truncated.Append(file.bytes, file.size - 5);
  newerVersion.Append(file.bytes, file.size);
  WriteLittleEndian32(newerVersion.bytes + 4, ChannelFileVersion + 1);
  CheckDamagedLoad(target, truncated, "a truncated file", false, result);
  CheckDamagedLoad(target, newerVersion, "a newer version", false, result);

  // Every block the channel saved, made 4 KiB long, emptied, and dropped.
  SavedBlock block;
  for (unsigned long offset = FirstBlock;
       result.outcome == CheckPassed && ReadSavedBlock(file, offset, &block); offset = block.next) {
    const bool base = IsBaseBlock(block);
    FileBytes oversized, empty, dropped;
    char what[64];
    if (Rewrite(file, offset, block, true, 4096, oversized)) {
      FormatText(what, sizeof what, "block \"%s\" of 4 KiB", block.tag);
      CheckDamagedLoad(target, oversized, what, base, result);
    }
    if (Rewrite(file, offset, block, true, 0, empty)) {
      FormatText(what, sizeof what, "block \"%s\" empty", block.tag);
      CheckDamagedLoad(target, empty, what, base, result);
    }
    if (Rewrite(file, offset, block, false, 0, dropped)) {
      FormatText(what, sizeof what, "block \"%s\" missing", block.tag);
      CheckDamagedLoad(target, dropped, what, base, result);
    }
  }
}

// Every block the channel saves after the host's own reads back what a file holds: each one's
// first payload byte changed, loaded into a new instance and saved again, comes back changed.
void CheckSettingsRoundTrip(ValidationTarget& target, CheckResult& result) {
  const GUID typeGuid = target.module.getType()->primaryGuid;
  FileBytes saved, changed, again;
  char why[160];
  Ozm_Channel* channel = NewChannel(target);
  const bool savedFirst = SaveToBytes(channel, typeGuid, saved, why, sizeof why);
  delete channel;
  if (!savedFirst) {
    Fail(result, why, "a saved channel");
    return;
  }
  changed.Append(saved.bytes, saved.size);
  SavedBlock block;
  for (unsigned long offset = FirstBlock; ReadSavedBlock(changed, offset, &block);
       offset = block.next) {
    if (!IsBaseBlock(block) && block.size > 0) changed.bytes[block.payload] ^= 1;
  }
  Ozm_Channel* loaded = NewChannel(target);
  bool accepted = false;
  const bool loadedOk = LoadFromBytes(loaded, changed, &accepted);
  const bool savedAgain = loadedOk && SaveToBytes(loaded, typeGuid, again, why, sizeof why);
  delete loaded;
  char observed[192];
  if (!loadedOk) {
    FormatText(observed, sizeof observed, "loading the changed settings %s",
               accepted ? "returned false" : "was rejected by the host");
    Fail(result, observed, "they load");
    return;
  }
  if (!savedAgain) {
    FormatText(observed, sizeof observed, "saving the loaded channel: %s", why);
    Fail(result, observed, "a saved channel");
    return;
  }
  for (unsigned long offset = FirstBlock; ReadSavedBlock(changed, offset, &block);
       offset = block.next) {
    if (IsBaseBlock(block) || block.size == 0) continue;
    const unsigned char loadedByte = changed.bytes[block.payload];
    SavedBlock savedBlock;
    if (!FindSavedBlock(again, block.tag, &savedBlock) || savedBlock.size == 0) {
      FormatText(observed, sizeof observed, "block \"%s\" was not saved again", block.tag);
      Fail(result, observed, "every block saved again");
      return;
    }
    const unsigned char savedByte = again.bytes[savedBlock.payload];
    if (savedByte != loadedByte) {
      FormatText(observed, sizeof observed,
                 "block \"%s\" is not read back: loaded with 0x%02x, saved again with 0x%02x",
                 block.tag, loadedByte, savedByte);
      Fail(result, observed, "the loaded byte saved again");
      return;
    }
  }
}
