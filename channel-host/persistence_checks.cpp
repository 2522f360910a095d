// Checks of saving and loading, on channel files made in memory.
#include <stdlib.h>
#include <string.h>

#include "../veltrane/channel_file_format.h"
#include "../veltrane/engine_control.h"
#include "../veltrane/format_text.h"
#include "check_functions.h"
#include "known_types.h"
#include "raw_channel.h"

namespace {

// Bytes of a channel file, owned.
struct FileBytes {
  FileBytes() = default;
  ~FileBytes() { free(bytes); }
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  bool Append(const void* data, unsigned long count) {
    unsigned char* grown = static_cast<unsigned char*>(realloc(bytes, size + count + 1));
    if (!grown) return false;
    bytes = grown;
    memcpy(bytes + size, data, count);
    size += count;
    return true;
  }

  unsigned char* bytes = nullptr;
  unsigned long size = 0;
};

// The channel saved alone in a channel file; false when its save failed.
bool SaveToBytes(Ozm_Channel* channel, const GUID& typeGuid, FileBytes& file) {
  OzmFileSaver saver;
  saver.BeginChannel(typeGuid);
  const bool saved = channel->SaveChannel(saver);
  saver.EndChannel();
  return saved && file.Append(saver.Bytes(), saver.ByteCount());
}

// Loads the first channel of `file` into `channel`; what LoadChannel said, or false when the
// host rejected the file first.
bool LoadFromBytes(Ozm_Channel* channel, const FileBytes& file, bool* accepted) {
  OzmFileLoader loader;
  *accepted = loader.ReadBytes(file.bytes, file.size, "damaged file") && loader.SelectChannel(0);
  return *accepted && channel->LoadChannel(loader, nullptr);
}

// Saves, loads into a new instance, saves again: the same bytes, and the same settings.
bool CheckRoundTrip(ValidationTarget& target, RawChannel& channel, const char* state,
                    CheckResult& result) {
  const GUID typeGuid = target.module.getType()->primaryGuid;
  FileBytes first, second;
  char observed[192];
  if (!SaveToBytes(channel.Channel(), typeGuid, first)) {
    FormatText(observed, sizeof observed, "%s: SaveChannel failed", state);
    Fail(result, observed, "a saved channel");
    return false;
  }
  RawChannel loaded(target.module.initDll());
  bool accepted = false;
  const bool loadedOk = LoadFromBytes(loaded.Channel(), first, &accepted);
  const bool savedAgain = loadedOk && SaveToBytes(loaded.Channel(), typeGuid, second);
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
    FormatText(observed, sizeof observed, "%s: saving the loaded channel failed", state);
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
  RawChannel channel(target.module.initDll());
  bool passed = CheckRoundTrip(target, channel, "default settings", result);
  const KnownChannelType* type = FindKnownChannelType(target.module.getType()->primaryGuid);
  for (int i = 0; type && passed && i < type->settingCount; ++i) {
    RawChannel changed(target.module.initDll());
    changed.SetSetting(type->settings[i].setterEntry, false);
    char state[64];
    FormatText(state, sizeof state, "%s off", type->settings[i].name);
    passed = CheckRoundTrip(target, changed, state, result);
    changed.Delete();
  }
  channel.Delete();
}

namespace {

// A copy of `file`, whose one channel has its block `changed` replaced by a payload of `size`
// bytes of 0xAA, or dropped when `keepBlock` is false. Blocks start after the channel header.
bool Rewrite(const FileBytes& file, unsigned long changed, bool keepBlock, unsigned long size,
             FileBytes& out) {
  const unsigned long blocksStart = FileHeaderSize + ChannelHeaderSize;
  const unsigned long payload = ReadLittleEndian32(file.bytes + changed + TagSize);
  const unsigned long after = changed + BlockHeaderSize + payload;
  unsigned char header[BlockHeaderSize];
  memcpy(header, file.bytes + changed, TagSize);
  WriteLittleEndian32(header + TagSize, static_cast<unsigned>(size));
  unsigned char* filler = static_cast<unsigned char*>(malloc(size ? size : 1));
  if (!filler) return false;
  memset(filler, 0xAA, size);
  const bool made =
      out.Append(file.bytes, changed) &&
      (!keepBlock || (out.Append(header, sizeof header) && out.Append(filler, size))) &&
      out.Append(file.bytes + after, file.size - after);
  free(filler);
  if (made) {
    WriteLittleEndian32(out.bytes + blocksStart - 4, static_cast<unsigned>(out.size - blocksStart));
  }
  return made;
}

// Loads one damaged file into a new instance, which must then still pass and save.
void CheckDamagedLoad(ValidationTarget& target, const FileBytes& file, const char* what,
                      bool baseMissing, CheckResult& result) {
  RawChannel channel(target.module.initDll());
  bool accepted = false;
  const bool loaded = LoadFromBytes(channel.Channel(), file, &accepted);
  BeginFrame();
  channel.CallChannel();
  FileBytes saved;
  const bool usable = SaveToBytes(channel.Channel(), target.module.getType()->primaryGuid, saved);
  channel.Delete();
  char observed[160];
  if (baseMissing && loaded) {
    FormatText(observed, sizeof observed, "%s: LoadChannel returned true", what);
    Fail(result, observed, "false when the base's part is missing");
  } else if (!usable) {
    FormatText(observed, sizeof observed, "%s: the instance could not save afterwards", what);
    Fail(result, observed, "a usable instance");
  }
}

}  // namespace

void CheckDamagedFiles(ValidationTarget& target, CheckResult& result) {
  FileBytes file;
  Ozm_Channel* channel = target.module.initDll();
  const bool saved = SaveToBytes(channel, target.module.getType()->primaryGuid, file);
  delete channel;
  if (!saved) {
    Fail(result, "SaveChannel failed", "a saved channel to damage");
    return;
  }
  FileBytes truncated, newerVersion;
  truncated.Append(file.bytes, file.size - 5);
  newerVersion.Append(file.bytes, file.size);
  WriteLittleEndian32(newerVersion.bytes + 4, ChannelFileVersion + 1);
  CheckDamagedLoad(target, truncated, "a truncated file", false, result);
  CheckDamagedLoad(target, newerVersion, "a newer version", false, result);

  // Every block the channel saved, made 4 KiB long, emptied, and dropped.
  const unsigned long end = file.size;
  for (unsigned long block = FileHeaderSize + ChannelHeaderSize;
       block + BlockHeaderSize <= end && result.outcome == CheckPassed;
       block += BlockHeaderSize + ReadLittleEndian32(file.bytes + block + TagSize)) {
    char tag[TagSize + 1] = {};
    memcpy(tag, file.bytes + block, TagSize);
    const bool base = strcmp(tag, "NAME") == 0;
    FileBytes oversized, empty, dropped;
    char what[64];
    if (Rewrite(file, block, true, 4096, oversized)) {
      FormatText(what, sizeof what, "block \"%s\" of 4 KiB", tag);
      CheckDamagedLoad(target, oversized, what, base, result);
    }
    if (Rewrite(file, block, true, 0, empty)) {
      FormatText(what, sizeof what, "block \"%s\" empty", tag);
      CheckDamagedLoad(target, empty, what, base, result);
    }
    if (Rewrite(file, block, false, 0, dropped)) {
      FormatText(what, sizeof what, "block \"%s\" missing", tag);
      CheckDamagedLoad(target, dropped, what, base, result);
    }
  }
}
