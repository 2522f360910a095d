/*
 * Walks the blocks of a one-channel file in memory and builds changed copies of it. ReadBlock
 * checks a block's bounds and gives the offset of the next, which FindBlock follows. Rewrite and
 * InsertBlocks append the parts to `out`, which must start empty, then correct the channel's size
 * there.
 */
#include "saved_blocks.h"

#include <stdlib.h>
#include <string.h>

namespace {

// The size is the last 4 bytes before FirstBlock and counts everything after them.
void SetChannelSize(FileBytes& file) {
  WriteLittleEndian32(file.bytes + FirstBlock - 4, static_cast<unsigned>(file.size - FirstBlock));
}

}  // namespace

bool ReadBlock(const FileBytes& file, unsigned long offset, Block* block) {
  // The order matters: the subtraction is reached only when offset is below file.size, so it
  // cannot wrap.
  if (offset < FirstBlock || offset >= file.size || file.size - offset < BlockHeaderSize) {
    return false;
  }
  block->size = ReadLittleEndian32(file.bytes + offset + TagSize);
  block->payload = offset + BlockHeaderSize;
  // Compares with the bytes left, as payload + size could overflow for a huge size.
  if (block->size > file.size - block->payload) return false;
  memcpy(block->tag, file.bytes + offset, TagSize);
  block->tag[TagSize] = '\0';
  block->next = block->payload + block->size;
  return true;
}

bool FindBlock(const FileBytes& file, const char* tag, Block* found) {
  for (unsigned long offset = FirstBlock; ReadBlock(file, offset, found); offset = found->next) {
    if (strcmp(found->tag, tag) == 0) return true;
  }
  return false;
}

bool IsBaseBlock(const Block& block) {
  return strcmp(block.tag, "NAME") == 0;
}

// `block` must be what ReadBlock gave for `offset` in this same file.
bool Rewrite(const FileBytes& file, unsigned long offset, const Block& block, bool keepBlock,
             unsigned long size, FileBytes& out) {
  unsigned char header[BlockHeaderSize];
  memcpy(header, block.tag, TagSize);
  WriteLittleEndian32(header + TagSize, static_cast<unsigned>(size));
  // malloc(0) may return null, which would pass for a lack of memory.
  unsigned char* filler = static_cast<unsigned char*>(malloc(size ? size : 1));
  if (!filler) return false;
  memset(filler, 0xAA, size);
  const bool made =
      out.Append(file.bytes, offset) &&
      (!keepBlock || (out.Append(header, sizeof header) && out.Append(filler, size))) &&
      out.Append(file.bytes + block.next, file.size - block.next);
  free(filler);
  if (made) SetChannelSize(out);
  return made;
}

bool InsertBlocks(const FileBytes& file, unsigned long offset, const unsigned char* blocks,
                  unsigned long count, FileBytes& out) {
  const bool made = offset >= FirstBlock && offset <= file.size && out.Append(file.bytes, offset) &&
                    out.Append(blocks, count) &&
                    out.Append(file.bytes + offset, file.size - offset);
  if (made) SetChannelSize(out);
  return made;
}
