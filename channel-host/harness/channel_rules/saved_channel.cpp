// A channel saved alone to a channel file in memory, its blocks read as untrusted bytes.
#include "channel-host/harness/channel_rules/saved_channel.h"

#include "channel-host/harness/channel_rules/host_call.h"
#include "host/file_loader.h"
#include "host/file_saver.h"
#include "veltrane/base/format_text.h"
#include "veltrane/channel_file/channel_file_format.h"

unsigned long FirstSavedBlock() {
  return FileHeaderSize + ChannelHeaderSize;
}

bool ReadSavedBlock(const FileBytes& file, unsigned long offset, SavedBlock* block) {
  // Testing `offset >= file.size` first keeps the subtraction after it from wrapping.
  if (offset < FirstSavedBlock() || offset >= file.size || file.size - offset < BlockHeaderSize) {
    return false;
  }
  block->size = ReadLittleEndian32(file.bytes + offset + TagSize);
  block->payload = offset + BlockHeaderSize;
  // The size is compared with the bytes left rather than added to `payload`, where a huge value
  // such as 0xFFFFFFFF could wrap a 32-bit sum and pass. A block ending exactly at the file's end
  // is accepted; its `next` is then the file size, which ends a walk.
  if (block->size > file.size - block->payload) return false;
  memcpy(block->tag, file.bytes + offset, TagSize);
  block->tag[TagSize] = '\0';
  block->next = block->payload + block->size;
  return true;
}

bool FindSavedBlock(const FileBytes& file, const char* tag, SavedBlock* found) {
  // Each step moves on by at least a block header, so the walk ends even when payloads are empty.
  // After a failed search `found` may hold leftovers and must not be used.
  for (unsigned long offset = FirstSavedBlock(); ReadSavedBlock(file, offset, found);
       offset = found->next) {
    if (strcmp(found->tag, tag) == 0) return true;
  }
  return false;
}

bool IsBaseBlock(const SavedBlock& block) {
  return strcmp(block.tag, "NAME") == 0;
}

// `changed` must arrive empty, as the walk starts from its first bytes.
bool ChangedSettings(const FileBytes& file, unsigned long only, FileBytes& changed) {
  if (!changed.Append(file.bytes, file.size)) return false;
  SavedBlock block;
  for (unsigned long offset = FirstSavedBlock(); ReadSavedBlock(changed, offset, &block);
       offset = block.next) {
    // The base block is skipped even when `only` names it. Zero can mean every block because no
    // block starts inside the file header.
    if (IsBaseBlock(block) || (only && offset != only)) continue;
    // Only payload bytes change (0x04 becomes 0x05, and back if flipped again), so the tags and
    // sizes that the walk reads from this same buffer stay intact.
    for (unsigned long i = 0; i < block.size; ++i) changed.bytes[block.payload + i] ^= 1;
  }
  return true;
}

bool SaveToBytes(Ozm_Channel* channel, const GUID& typeGuid, FileBytes& file, char* why,
                 size_t whySize) {
  OzmFileSaver saver;
  saver.BeginChannel(typeGuid);
  bool saved = false;
  {
    // The inner scope ends the host call's mark before EndChannel, which is the saver's work and
    // not the channel's.
    InHostCall call("SaveChannel");
    saved = channel->SaveChannel(saver);
  }
  saver.EndChannel();
  // The channel's own failure is reported ahead of any error the saver holds.
  if (!saved) {
    FormatText(why, whySize, "SaveChannel failed");
  } else if (saver.Failed()) {
    FormatText(why, whySize, "the saver refused the channel's blocks: %s", saver.Error());
  } else if (!file.Append(saver.Bytes(), saver.ByteCount())) {
    FormatText(why, whySize, "no memory for the saved channel");
  } else {
    return true;
  }
  return false;
}

bool LoadFromBytes(Ozm_Channel* channel, const FileBytes& file, bool* accepted) {
  OzmFileLoader loader;
  *accepted = loader.ReadBytes(file.bytes, file.size, "saved channel") && loader.SelectChannel(0);
  if (!*accepted) return false;
  InHostCall call("LoadChannel");
  return channel->LoadChannel(loader, nullptr);
}
