// A channel saved alone in a channel file in memory, and loaded back from one, for the checks.
#pragma once

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "host/guid.h"
#include "host/ozm_channel.h"
#include "veltrane/channel_file/channel_file_format.h"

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

// One block of a saved channel, read as untrusted bytes: its tag, and where its payload lies;
// every size is checked against the file before it is used.
struct SavedBlock {
  char tag[5];
  unsigned long payload;
  unsigned long size;
  unsigned long next;  // offset of the block after it
};

// Where the one channel's first block lies in a channel file.
unsigned long FirstSavedBlock();
// The block at `offset` of the channel file's one channel; false past the channel's end or when
// the block does not fit in the file.
bool ReadSavedBlock(const FileBytes& file, unsigned long offset, SavedBlock* block);
// The first block with `tag`; false when there is none.
bool FindSavedBlock(const FileBytes& file, const char* tag, SavedBlock* found);
// The host's own block, which every channel's saved data starts with; the module's settings are
// the blocks after it.
bool IsBaseBlock(const SavedBlock& block);
// `file` with the lowest bit of every payload byte of the module's blocks flipped, or of the
// block at `only` alone when it is not 0: settings other than the ones the module saved.
bool ChangedSettings(const FileBytes& file, unsigned long only, FileBytes& changed);

// The channel saved alone in a channel file; false with the reason in `why` when its save
// failed or the saver refused what the channel gave it.
bool SaveToBytes(Ozm_Channel* channel, const GUID& typeGuid, FileBytes& file, char* why,
                 size_t whySize);

// Loads the first channel of `file` into `channel`; what LoadChannel said, or false when the
// host rejected the file first (`accepted` then is false).
bool LoadFromBytes(Ozm_Channel* channel, const FileBytes& file, bool* accepted);
