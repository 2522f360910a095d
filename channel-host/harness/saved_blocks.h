// The blocks of a channel saved alone in a channel file in memory, read as untrusted input, and
// the file remade with one block changed: what the verbs damage saved channels with.
#pragma once

#include "../../veltrane/channel_file_format.h"
#include "saved_channel.h"

// One block of a saved channel: its tag, and where its payload lies.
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
bool IsBaseBlock(const Block& block);

// A copy of `file`, whose one channel has the block at `offset` replaced by a payload of `size`
// bytes of 0xAA, or dropped when `keepBlock` is false.
bool Rewrite(const FileBytes& file, unsigned long offset, const Block& block, bool keepBlock,
             unsigned long size, FileBytes& out);

// A copy of `file` with `count` bytes (whole blocks) put in at `offset`, the channel's size
// grown to hold them.
bool InsertBlocks(const FileBytes& file, unsigned long offset, const unsigned char* blocks,
                  unsigned long count, FileBytes& out);
