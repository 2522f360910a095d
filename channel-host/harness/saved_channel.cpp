/*
 * Saves a channel to the bytes of a channel file in memory, loads such bytes back, and finds
 * blocks in them by tag. Saving and loading go through the host's own saver and loader, so no file
 * on disk is needed.
 */
#include "saved_channel.h"

#include "../../host/file_loader.h"
#include "../../host/file_saver.h"
#include "../../veltrane/format_text.h"

bool SaveToBytes(Ozm_Channel* channel, const GUID& typeGuid, FileBytes& file, char* why,
                 size_t whySize) {
  OzmFileSaver saver;
  saver.BeginChannel(typeGuid);
  const bool saved = channel->SaveChannel(saver);
  saver.EndChannel();
  // The channel's own refusal is told before the saver's. `file` is appended to only when neither
  // failed, and `why` is written only on failure.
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
  // `accepted` tells the two failures apart: false when the loader refused the bytes, true when
  // the channel itself did.
  return *accepted && channel->LoadChannel(loader, nullptr);
}

bool ReadBlock(const FileBytes& file, unsigned long offset, Block* block) {
  if (offset < FirstBlock || offset >= file.size || file.size - offset < BlockHeaderSize) {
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

bool FindBlock(const FileBytes& file, const char* tag, Block* found) {
  // Each step moves on by at least a block header, so the walk ends.
  for (unsigned long offset = FirstBlock; ReadBlock(file, offset, found); offset = found->next) {
    if (strcmp(found->tag, tag) == 0) return true;
  }
  return false;
}
