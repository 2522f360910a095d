// Setting any module's saved blocks from outside: the channel's own save, with chosen blocks
// replaced or added, loaded back into it. `run --block` and fuzz's setting step share it.
#pragma once

#include <stddef.h>

#include "channel-host/harness/channel_rules/saved_channel.h"
#include "host/guid.h"
#include "host/ozm_channel.h"

struct BlockOverride {
  char tag[TagSize + 1];
  const unsigned char* payload;  // never null, even for an empty payload
  unsigned long size;
};

// "TAG=HEX": four printable ASCII characters, then the payload as pairs of hex digits (none for
// an empty payload). False with the reason when the text is not that; otherwise, when `payload`
// is not null, the bytes are decoded into it (room for half the digits) and `block` set.
bool ParseBlockOverride(const char* text, unsigned char* payload, BlockOverride* block, char* error,
                        size_t errorSize);

// Blocks decoded from their "TAG=HEX" texts, with the bytes they point at, owned.
class BlockOverrides {
 public:
  BlockOverrides() = default;
  ~BlockOverrides();
  BlockOverrides(const BlockOverrides&) = delete;
  BlockOverrides& operator=(const BlockOverrides&) = delete;

  // False with the reason when a text is not one or memory runs out.
  bool Decode(const char* const* texts, int count, char* error, size_t errorSize);
  const BlockOverride* Blocks() const { return blocks; }
  int Count() const { return count; }

 private:
  BlockOverride* blocks = nullptr;
  unsigned char* bytes = nullptr;
  int count = 0;
};

// A copy of the saved channel in `file` with each block given in place of the first of its tag,
// or, when the channel has none, added after its last block.
bool ApplyBlockOverrides(const FileBytes& file, const BlockOverride* blocks, int count,
                         FileBytes& out);

enum class OverrideLoad {
  Loaded,
  SaveFailed,  // the channel's own save failed; `why` says how
  Rejected,    // the host refused the file before the channel saw it
  LoadFailed,  // LoadChannel returned false
};

// Saves `channel`, applies the overrides and loads the result into the same channel.
OverrideLoad LoadWithBlocks(Ozm_Channel* channel, const GUID& typeGuid, const BlockOverride* blocks,
                            int count, char* why, size_t whySize);
