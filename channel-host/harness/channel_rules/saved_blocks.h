// A saved channel remade with one block changed, to damage it with.
#pragma once

#include "channel-host/harness/channel_rules/saved_channel.h"

// A copy of `file`, whose one channel has the block at `offset` replaced by a payload of `size`
// bytes of 0xAA, or dropped when `keepBlock` is false.
bool Rewrite(const FileBytes& file, unsigned long offset, const SavedBlock& block, bool keepBlock,
             unsigned long size, FileBytes& out);

// A copy of `file` with the block at `offset` given `payload` of `size` bytes in place of its own.
bool ReplacePayload(const FileBytes& file, unsigned long offset, const SavedBlock& block,
                    const unsigned char* payload, unsigned long size, FileBytes& out);

// A copy of `file` with `count` bytes (whole blocks) put in at `offset`, the channel's size
// grown to hold them.
bool InsertBlocks(const FileBytes& file, unsigned long offset, const unsigned char* blocks,
                  unsigned long count, FileBytes& out);
