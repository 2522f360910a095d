// A channel saved alone in a channel file in memory, and loaded back from one, for the checks.
#pragma once

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "../../host/guid.h"
#include "../../host/ozm_channel.h"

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
