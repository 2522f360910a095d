// A saved channel remade with one block replaced, dropped or added, to damage it with.
#include "channel-host/harness/channel_rules/saved_blocks.h"

#include <stdlib.h>
#include <string.h>

#include "veltrane/channel_file/channel_file_format.h"

namespace {

// The four bytes just before the first block hold the length of everything after them, so this
// works on the finished copy. The file must already reach FirstSavedBlock(), or the subtraction
// wraps.
void SetChannelSize(FileBytes& file) {
  WriteLittleEndian32(file.bytes + FirstSavedBlock() - 4,
                      static_cast<unsigned>(file.size - FirstSavedBlock()));
}

}  // namespace

// `block` must come from ReadSavedBlock on this same `file` at `offset`, since its `next` says
// where the untouched tail begins. The pieces are appended, so `out` has to arrive empty; a failed
// Append leaves it partly filled.
bool ReplacePayload(const FileBytes& file, unsigned long offset, const SavedBlock& block,
                    const unsigned char* payload, unsigned long size, FileBytes& out) {
  unsigned char header[BlockHeaderSize];
  memcpy(header, block.tag, TagSize);
  WriteLittleEndian32(header + TagSize, static_cast<unsigned>(size));
  const bool made = out.Append(file.bytes, offset) && out.Append(header, sizeof header) &&
                    out.Append(payload, size) &&
                    out.Append(file.bytes + block.next, file.size - block.next);
  // The copied prefix still carries the old size: a 10-byte payload replaced by 4 bytes must lower
  // it by 6.
  if (made) SetChannelSize(out);
  return made;
}

bool Rewrite(const FileBytes& file, unsigned long offset, const SavedBlock& block, bool keepBlock,
             unsigned long size, FileBytes& out) {
  if (!keepBlock) {
    const bool made = out.Append(file.bytes, offset) &&
                      out.Append(file.bytes + block.next, file.size - block.next);
    if (made) SetChannelSize(out);
    return made;
  }
  // malloc(0) may return null, which would look like running out of memory, so an empty payload
  // still asks for one byte.
  unsigned char* filler = static_cast<unsigned char*>(malloc(size ? size : 1));
  if (!filler) return false;
  memset(filler, 0xAA, size);
  const bool made = ReplacePayload(file, offset, block, filler, size, out);
  free(filler);
  return made;
}

bool InsertBlocks(const FileBytes& file, unsigned long offset, const unsigned char* blocks,
                  unsigned long count, FileBytes& out) {
  // The bounds are tested before any copying because `file.size - offset` would wrap for a larger
  // offset. An offset equal to the file's size is allowed and adds the blocks at the end.
  const bool made = offset >= FirstSavedBlock() && offset <= file.size &&
                    out.Append(file.bytes, offset) && out.Append(blocks, count) &&
                    out.Append(file.bytes + offset, file.size - offset);
  if (made) SetChannelSize(out);
  return made;
}
