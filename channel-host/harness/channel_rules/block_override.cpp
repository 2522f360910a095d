// Blocks given as "TAG=HEX" put in place of a saved channel's own or added, and loaded back.
#include "channel-host/harness/channel_rules/block_override.h"

#include <stdlib.h>
#include <string.h>

#include "channel-host/harness/channel_rules/saved_blocks.h"
#include "veltrane/base/format_text.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A new block goes at the end of the file, which is where the one channel's blocks end.
bool ReplaceOrAdd(const FileBytes& file, const BlockOverride& override, FileBytes& out) {
  SavedBlock found;
  for (unsigned long offset = FirstSavedBlock(); ReadSavedBlock(file, offset, &found);
       offset = found.next) {
    if (strcmp(found.tag, override.tag) == 0) {
      return ReplacePayload(file, offset, found, override.payload, override.size, out);
    }
  }
  unsigned char header[BlockHeaderSize];
  memcpy(header, override.tag, TagSize);
  WriteLittleEndian32(header + TagSize, static_cast<unsigned>(override.size));
  FileBytes added;
  return added.Append(header, sizeof header) && added.Append(override.payload, override.size) &&
         InsertBlocks(file, file.size, added.bytes, added.size, out);
}

void MoveBytes(FileBytes& from, FileBytes& to) {
  free(to.bytes);
  to.bytes = from.bytes;
  to.size = from.size;
  from.bytes = nullptr;
  from.size = 0;
}

}  // namespace

bool ParseBlockOverride(const char* text, unsigned char* payload, BlockOverride* block, char* error,
                        size_t errorSize) {
  bool tagged = true;
  for (unsigned long i = 0; i < TagSize && tagged; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    tagged = c >= 0x20 && c < 0x7f && c != '=';
  }
  if (!tagged || text[TagSize] != '=') {
    FormatText(error, errorSize,
               "--block needs TAG=HEX, a tag of four printable ASCII characters, not \"%s\"", text);
    return false;
  }
  const char* hex = text + TagSize + 1;
  const size_t digits = strlen(hex);
  if (digits % 2 != 0) {
    FormatText(error, errorSize,
               "--block %.4s: the payload needs two hex digits a byte, not \"%s\"", text, hex);
    return false;
  }
  for (size_t i = 0; i < digits; i += 2) {
    if (HexDigit(hex[i]) < 0 || HexDigit(hex[i + 1]) < 0) {
      FormatText(error, errorSize, "--block %.4s: \"%.2s\" is not a byte in hex", text, hex + i);
      return false;
    }
  }
  if (!payload) return true;
  for (size_t i = 0; i < digits; i += 2) {
    payload[i / 2] = static_cast<unsigned char>(HexDigit(hex[i]) << 4 | HexDigit(hex[i + 1]));
  }
  memcpy(block->tag, text, TagSize);
  block->tag[TagSize] = '\0';
  block->payload = payload;
  block->size = static_cast<unsigned long>(digits / 2);
  return true;
}

BlockOverrides::~BlockOverrides() {
  free(blocks);
  free(bytes);
}

bool BlockOverrides::Decode(const char* const* texts, int textCount, char* error,
                            size_t errorSize) {
  size_t total = 1;  // an empty payload still points somewhere
  for (int i = 0; i < textCount; ++i) total += strlen(texts[i]) / 2;
  free(blocks);
  free(bytes);
  count = 0;
  blocks = static_cast<BlockOverride*>(malloc(sizeof(BlockOverride) * (textCount ? textCount : 1)));
  bytes = static_cast<unsigned char*>(malloc(total));
  if (!blocks || !bytes) {
    FormatText(error, errorSize, "no memory for the blocks given");
    return false;
  }
  size_t used = 0;
  for (; count < textCount; ++count) {
    if (!ParseBlockOverride(texts[count], bytes + used, &blocks[count], error, errorSize)) {
      return false;
    }
    used += blocks[count].size;
  }
  return true;
}

bool ApplyBlockOverrides(const FileBytes& file, const BlockOverride* blocks, int count,
                         FileBytes& out) {
  FileBytes current;
  if (!current.Append(file.bytes, file.size)) return false;
  for (int i = 0; i < count; ++i) {
    FileBytes next;
    if (!ReplaceOrAdd(current, blocks[i], next)) return false;
    MoveBytes(next, current);
  }
  MoveBytes(current, out);
  return true;
}

OverrideLoad LoadWithBlocks(Ozm_Channel* channel, const GUID& typeGuid, const BlockOverride* blocks,
                            int count, char* why, size_t whySize) {
  FileBytes saved;
  if (!SaveToBytes(channel, typeGuid, saved, why, whySize)) return OverrideLoad::SaveFailed;
  FileBytes changed;
  if (!ApplyBlockOverrides(saved, blocks, count, changed)) {
    FormatText(why, whySize, "no memory for the saved channel");
    return OverrideLoad::SaveFailed;
  }
  bool accepted = false;
  if (LoadFromBytes(channel, changed, &accepted)) return OverrideLoad::Loaded;
  return accepted ? OverrideLoad::LoadFailed : OverrideLoad::Rejected;
}
