// Any bytes as what a module saved, walked block by block as the validator does: every size a
// block gives is checked against the bytes before anything reads it.
#include <cstddef>
#include <cstdint>

#include "channel-host/harness/channel_rules/saved_channel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FileBytes file;
  if (!file.Append(data, static_cast<unsigned long>(size))) return 0;
  SavedBlock block;
  for (unsigned long offset = FirstSavedBlock(); ReadSavedBlock(file, offset, &block);
       offset = block.next) {
    SavedBlock found;
    if (!FindSavedBlock(file, block.tag, &found) || found.next > file.size) __builtin_trap();
    if (block.size > 0 && IsBaseBlock(block))
      file.bytes[block.payload] ^= 1;  // as a check changes it
  }
  return 0;
}
