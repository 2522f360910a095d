// A channel saved alone in a channel file in memory, and loaded back from one, for the checks.
#pragma once

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "../../host/guid.h"
#include "../../host/ozm_channel.h"
#include "../../veltrane/channel_file_format.h"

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

// The channel saved alone in a channel file; false with the reason in `why` when its save
// failed or the saver refused what the channel gave it.
bool SaveToBytes(Ozm_Channel* channel, const GUID& typeGuid, FileBytes& file, char* why,
                 size_t whySize);

// Loads the first channel of `file` into `channel`; what LoadChannel said, or false when the
// host rejected the file first (`accepted` then is false).
bool LoadFromBytes(Ozm_Channel* channel, const FileBytes& file, bool* accepted);

// The blocks of a saved channel file's one channel, read as untrusted bytes: every size is
// checked against the file before it is used.
struct Block {
  char tag[TagSize + 1];
  unsigned long payload;
  unsigned long size;
  unsigned long next;  // offset of the block after it
};

inline constexpr unsigned long FirstBlock = FileHeaderSize + ChannelHeaderSize;

// The block at `offset` of the channel file's one channel; false past the channel's end or when
// the block does not fit in the file.
bool ReadBlock(const FileBytes& file, unsigned long offset, Block* block);
// The first block with `tag`; false when there is none.
bool FindBlock(const FileBytes& file, const char* tag, Block* found);
// The host's own block, which every channel's saved data starts with.
inline bool IsBaseBlock(const Block& block) {
  return strcmp(block.tag, "NAME") == 0;
}
