// Checks of saving and loading, on channel files made in memory.
#include <string.h>

#include "channel-host/harness/channel_rules/raw_channel.h"
#include "channel-host/harness/channel_rules/saved_blocks.h"
#include "channel-host/harness/channel_rules/saved_channel.h"
#include "channel-host/validate/check_functions.h"
#include "channel-host/validate/check_helpers.h"
#include "channel-host/validate/new_channel.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/shown_text.h"
#include "veltrane/channel_file/channel_file_format.h"
#include "veltrane/engine/engine_control.h"
#include "veltrane/journal/journal.h"

namespace {

// Tests that a channel's settings survive saving and loading, and that a damaged file leaves an
// instance usable. Files are held in memory as FileBytes and walked block by block, from
// FirstBlock along each block's next offset until ReadSavedBlock finds no more. The checks save
// one instance, alter a copy of its file, load that into a new instance and look at what it does
// or saves next. The base's own block is treated apart from the module's blocks throughout, and
// each check stops at its first failure.
typedef SavedBlock Block;
const unsigned long FirstBlock = FirstSavedBlock();

// What is wrong with where the base's part lies in a saved channel: it comes first, once.
bool BaseBlockFault(const FileBytes& file, char* fault, size_t faultSize) {
  Block block;
  int bases = 0;
  for (unsigned long offset = FirstBlock; ReadSavedBlock(file, offset, &block);
       offset = block.next) {
    // Only the block at the first offset is held to this; base blocks further on are counted, and
    // reported below when there is more than one.
    if (offset == FirstBlock && !IsBaseBlock(block)) {
      FormatText(fault, faultSize, "the saved channel starts with block \"%s\"",
                 ShownText(block.tag).text);
      return true;
    }
    bases += IsBaseBlock(block);
  }
  // A count of zero gets here only when no block was read, as any other file without a leading
  // base block has returned above.
  if (bases <= 1) return false;
  FormatText(fault, faultSize, "the base's part is saved %d times", bases);
  return true;
}

// Saves, loads into a new instance, saves again: the same bytes.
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
  char fault[96];
  // Looked at before loading, so that a misplaced base part is reported as such and not as a
  // failed load that follows from it.
  if (BaseBlockFault(first, fault, sizeof fault)) {
    FormatText(observed, sizeof observed, "%s: %s", state, fault);
    Fail(result, observed, "the base's part first, once");
    return false;
  }
  RawChannel loaded(NewChannel(target));
  bool accepted = false;
  const bool loadedOk = LoadFromBytes(loaded.Channel(), first, &accepted);
  const bool savedAgain =
      loadedOk && SaveToBytes(loaded.Channel(), typeGuid, second, why, sizeof why);
  // Deleted before the results are judged, so every branch below leaves no instance behind. The
  // saved bytes are in second by now.
  loaded.Delete();
  if (!loadedOk) {
    // accepted tells the two failures apart: the host turned the file down, or it took the file
    // and loading returned false.
    FormatText(observed, sizeof observed, "%s: loading what was saved %s", state,
               accepted ? "returned false" : "was rejected by the host");
    Fail(result, observed, "it loads");
  } else if (!savedAgain) {
    FormatText(observed, sizeof observed, "%s: saving the loaded channel: %s", state, why);
    // Sizes are compared first, so memcmp never reads beyond the shorter file.
    Fail(result, observed, "a saved channel");
  } else if (first.size != second.size || memcmp(first.bytes, second.bytes, first.size) != 0) {
    // When one file is the start of the other, this stops at the shorter one's size: 40 bytes
    // against an equal first 36 gives 36.
    unsigned long at = 0;
    while (at < first.size && at < second.size && first.bytes[at] == second.bytes[at]) ++at;
    FormatText(observed, sizeof observed,
               "%s: saved %lu bytes, then %lu, first differing at byte %lu", state, first.size,
               second.size, at);
    Fail(result, observed, "the same bytes");
  }
  // Read from the shared result, so it is true only if nothing has failed so far; the caller ends
  // its loop on false.
  return result.outcome == CheckPassed;
}

}  // namespace

// With its defaults, then with the settings of each of its blocks changed in turn.
void CheckSaveLoadFixedPoint(ValidationTarget& target, CheckResult& result) {
  RawChannel channel(NewChannel(target));
  bool passed = CheckRoundTrip(target, channel, "default settings", result);
  FileBytes saved;
  SaveOrEmpty(target, channel.Channel(), saved);
  // The loop below needs only the saved bytes, and each of its rounds makes an instance of its
  // own.
  channel.Delete();
  Block block;
  for (unsigned long offset = FirstBlock; passed && ReadSavedBlock(saved, offset, &block);
       offset = block.next) {
    FileBytes changed;
    // Skips blocks with no setting of the module's to change: the base's part, empty ones, and
    // those for which no changed copy could be made.
    if (IsBaseBlock(block) || block.size == 0 || !ChangedSettings(saved, offset, changed)) continue;
    RawChannel loaded(NewChannel(target));
    bool accepted = false;
    // The answer is not looked at: a module may refuse the changed value. Whatever state the
    // instance is left in must still make the round trip.
    LoadFromBytes(loaded.Channel(), changed, &accepted);
    char state[64];
    FormatText(state, sizeof state, "block \"%s\" changed", ShownText(block.tag).text);
    passed = CheckRoundTrip(target, loaded, state, result);
    loaded.Delete();
  }
}

namespace {

// Loads one damaged file into a new instance, which must then still pass and save.
void CheckDamagedLoad(ValidationTarget& target, const FileBytes& file, const char* what,
                      bool baseMissing, CheckResult& result) {
  RawChannel channel(NewChannel(target));
  bool accepted = false;
  const bool loaded = LoadFromBytes(channel.Channel(), file, &accepted);
  // The pass runs even when loading failed, since a refused file must also leave an instance that
  // can pass and save.
  BeginFrame();
  channel.CallChannel();
  FileBytes saved;
  char why[160];
  const bool usable =
      SaveToBytes(channel.Channel(), target.module.getType()->primaryGuid, saved, why, sizeof why);
  channel.Delete();
  char observed[160];
  // Only a missing base part demands false from loading. For other damage either answer will do,
  // and only the instance's later use is judged.
  if (baseMissing && loaded) {
    FormatText(observed, sizeof observed, "%s: LoadChannel returned true", what);
    Fail(result, observed, "false when the base's part is missing");
  } else if (!usable) {
    FormatText(observed, sizeof observed, "%s: then saving it: %s", what, why);
    Fail(result, observed, "a usable instance");
  }
}

}  // namespace

// Saves one good file and loads damaged variants of it, each into its own new instance. The good
// file is never altered, so the offsets found in it hold for the whole walk.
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
  // Loses its last 5 bytes, so the file ends before its contents do.
  truncated.Append(file.bytes, file.size - 5);
  newerVersion.Append(file.bytes, file.size);
  // The file's version is the 32-bit number at byte 4; one above the known version stands for a
  // file written by a later host.
  WriteLittleEndian32(newerVersion.bytes + 4, ChannelFileVersion + 1);
  CheckDamagedLoad(target, truncated, "a truncated file", false, result);
  CheckDamagedLoad(target, newerVersion, "a newer version", false, result);

  // Every block the channel saved, made 4 KiB long, emptied, and dropped.
  Block block;
  // Counted in a walk of its own, because whether a block is the only base part is not known until
  // the last block has been seen.
  int bases = 0;
  for (unsigned long offset = FirstBlock; ReadSavedBlock(file, offset, &block);
       offset = block.next) {
    bases += IsBaseBlock(block);
  }
  for (unsigned long offset = FirstBlock;
       result.outcome == CheckPassed && ReadSavedBlock(file, offset, &block); offset = block.next) {
    // Only the one base part makes a damaged file one without it (a second is
    // save-load-fixed-point's to report).
    const bool base = IsBaseBlock(block) && bases == 1;
    FileBytes oversized, empty, dropped;
    char what[64];
    // A variant that Rewrite cannot make is left out and does not count as a failure.
    if (Rewrite(file, offset, block, true, 4096, oversized)) {
      FormatText(what, sizeof what, "block \"%s\" of 4 KiB", ShownText(block.tag).text);
      CheckDamagedLoad(target, oversized, what, base, result);
    }
    // An emptied base block counts as a missing one, so loading must return false here just as
    // when the block is dropped.
    if (Rewrite(file, offset, block, true, 0, empty)) {
      FormatText(what, sizeof what, "block \"%s\" empty", ShownText(block.tag).text);
      CheckDamagedLoad(target, empty, what, base, result);
    }
    if (Rewrite(file, offset, block, false, 0, dropped)) {
      FormatText(what, sizeof what, "block \"%s\" missing", ShownText(block.tag).text);
      CheckDamagedLoad(target, dropped, what, base, result);
    }
  }
}

namespace {

// Why a block came back with its first payload byte alone: the host's CopyTagDataToPointer
// gives a module one byte, whatever the block holds.
bool FirstByteOnly(const FileBytes& changed, const Block& block, const FileBytes& again,
                   const Block& savedBlock) {
  // A block of one byte cannot show this, as its first byte is all of it. The sizes must match
  // too: a block saved again with another size has a different fault.
  if (block.size < 2 || savedBlock.size != block.size ||
      again.bytes[savedBlock.payload] != changed.bytes[block.payload]) {
    return false;
  }
  // The bytes alone do not prove the cause; the journal must also show that the call was made.
  return FindJournalRecord(JournaledCall::CopyTagDataToPointer) >= 0;
}

}  // namespace

// Every block the channel saves after the host's own reads back what a file holds: each of its
// payload bytes changed, loaded into a new instance and saved again, comes back changed.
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
  // Offset 0 changes the settings of every block at once, where save-load-fixed-point passes the
  // offset of a single block.
  if (!ChangedSettings(saved, 0, changed)) {
    Fail(result, "no memory for the changed settings", "a file to load");
    return;
  }
  Ozm_Channel* loaded = NewChannel(target);
  bool accepted = false;
  // Cleared after the instance is made, so that a CopyTagDataToPointer record from its
  // construction is not taken for one made while loading.
  JournalReset();
  const bool loadedOk = LoadFromBytes(loaded, changed, &accepted);
  const bool savedAgain = loadedOk && SaveToBytes(loaded, typeGuid, again, why, sizeof why);
  delete loaded;
  char observed[sizeof result.observed];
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
  Block block;
  for (unsigned long offset = FirstBlock; ReadSavedBlock(changed, offset, &block);
       offset = block.next) {
    // The base's part is the host's to read back, and an empty block has no byte to compare.
    if (IsBaseBlock(block) || block.size == 0) continue;
    Block savedBlock;
    // Matched by tag and not by position, so blocks saved in another order still pass.
    if (!FindSavedBlock(again, block.tag, &savedBlock) || savedBlock.size == 0) {
      FormatText(observed, sizeof observed, "block \"%s\" was not saved again",
                 ShownText(block.tag).text);
      Fail(result, observed, "every block saved again");
      return;
    }
    // Counts the leading bytes that agree. For a block of 4 bytes, 4 that agree and a saved size
    // of 4 pass; 4 that agree and a saved size of 6 are a fault of size; 2 that agree make byte 2
    // the first wrong one.
    unsigned long at = 0;
    while (at < block.size && at < savedBlock.size &&
           again.bytes[savedBlock.payload + at] == changed.bytes[block.payload + at]) {
      ++at;
    }
    if (at == block.size && savedBlock.size == block.size) continue;
    // Tried before the general messages because it names the cause; the last branch would only say
    // that byte 1 was not read back.
    if (FirstByteOnly(changed, block, again, savedBlock)) {
      FormatText(observed, sizeof observed,
                 "block \"%s\" of %lu bytes came back with its first byte alone read: the "
                 "host's CopyTagDataToPointer gives a module one byte; keep a wider setting in "
                 "one-byte blocks (SaveWideSetting, LoadWideSetting: host/wide_setting.h)",
                 ShownText(block.tag).text, block.size);
    } else if (at == block.size) {
      FormatText(observed, sizeof observed, "block \"%s\" of %lu bytes was saved again with %lu",
                 ShownText(block.tag).text, block.size, savedBlock.size);
    } else {
      // When the saved block ended before byte at, there is nothing to show and 0x00 is printed in
      // its place.
      FormatText(observed, sizeof observed,
                 "block \"%s\" is not read back: byte %lu loaded as 0x%02x, saved again as 0x%02x",
                 ShownText(block.tag).text, at, changed.bytes[block.payload + at],
                 at < savedBlock.size ? again.bytes[savedBlock.payload + at] : 0u);
    }
    Fail(result, observed, "every loaded byte saved again");
    return;
  }
}
