// Checks of saving and loading, on channel files made in memory.
#include <stdlib.h>
#include <string.h>

#include "../../veltrane/channel_file_format.h"
#include "../../veltrane/engine_control.h"
#include "../../veltrane/format_text.h"
#include "../harness/saved_channel.h"
#include "../known_types.h"
#include "../raw_channel.h"
#include "check_functions.h"

namespace {

// One block of a saved channel: its tag, and where its payload lies.
struct Block {
  char tag[TagSize + 1];
  unsigned long payload;
  unsigned long size;
  unsigned long next;  // offset of the block after it
};

// The block at `offset` of the channel file's one channel; false past the channel's end or when
// the block does not fit in the file.
bool ReadBlock(const FileBytes& file, unsigned long offset, Block* block) {
  if (offset < FileHeaderSize + ChannelHeaderSize || offset >= file.size ||
      file.size - offset < BlockHeaderSize) {
    return false;
  }
  block->size = ReadLittleEndian32(file.bytes + offset + TagSize);
  block->payload = offset + BlockHeaderSize;
  if (block->size > file.size - block->payload) return false;
  memcpy(block->tag, file.bytes + offset, TagSize);
  block->tag[TagSize] = '\0';
  block->next = block->payload + block->size;
  return true;
}

const unsigned long FirstBlock = FileHeaderSize + ChannelHeaderSize;

// The first block with `tag`; false when there is none.
bool FindBlock(const FileBytes& file, const char* tag, Block* found) {
  for (unsigned long offset = FirstBlock; ReadBlock(file, offset, found); offset = found->next) {
    if (strcmp(found->tag, tag) == 0) return true;
  }
  return false;
}

// The host's own block, which every channel's saved data starts with.
bool IsBaseBlock(const Block& block) {
  return strcmp(block.tag, "NAME") == 0;
}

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

// A copy of `file`, whose one channel has `block` replaced by a payload of `size` bytes of 0xAA,
// or dropped when `keepBlock` is false.
bool Rewrite(const FileBytes& file, unsigned long offset, const Block& block, bool keepBlock,
             unsigned long size, FileBytes& out) {
  unsigned char header[BlockHeaderSize];
  memcpy(header, block.tag, TagSize);
  WriteLittleEndian32(header + TagSize, static_cast<unsigned>(size));
  unsigned char* filler = static_cast<unsigned char*>(malloc(size ? size : 1));
  if (!filler) return false;
  memset(filler, 0xAA, size);
  const bool made =
      out.Append(file.bytes, offset) &&
      (!keepBlock || (out.Append(header, sizeof header) && out.Append(filler, size))) &&
      out.Append(file.bytes + block.next, file.size - block.next);
  free(filler);
  if (made) {
    WriteLittleEndian32(out.bytes + FirstBlock - 4, static_cast<unsigned>(out.size - FirstBlock));
  }
  return made;
}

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
  Block block;
  for (unsigned long offset = FirstBlock;
       result.outcome == CheckPassed && ReadBlock(file, offset, &block); offset = block.next) {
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
  Block block;
  for (unsigned long offset = FirstBlock; ReadBlock(changed, offset, &block); offset = block.next) {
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
  for (unsigned long offset = FirstBlock; ReadBlock(changed, offset, &block); offset = block.next) {
    if (IsBaseBlock(block) || block.size == 0) continue;
    const unsigned char loadedByte = changed.bytes[block.payload];
    Block savedBlock;
    if (!FindBlock(again, block.tag, &savedBlock) || savedBlock.size == 0) {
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
