// The damage a load step does to the last save: a bit flipped, the file cut short, a block
// resized, emptied, dropped or doubled, or a block of an unknown tag put in.
#include "channel-host/fuzz/fuzz_damage.h"

#include "channel-host/harness/channel_rules/saved_blocks.h"
#include "veltrane/channel_file/channel_file_format.h"

bool DamageSave(const FileBytes& file, const FuzzStep& step, FileBytes& damaged) {
  SavedBlock blocks[64];
  int blockCount = 0;
  for (unsigned long offset = FirstSavedBlock();
       blockCount < 64 && ReadSavedBlock(file, offset, &blocks[blockCount]);
       offset = blocks[blockCount++].next) {
  }
  const int chosen = blockCount ? step.at % blockCount : 0;
  const SavedBlock& block = blocks[chosen];
  const unsigned long start = blockCount ? block.payload - BlockHeaderSize : FirstSavedBlock();
  switch (step.value) {
    case DamageBitFlipped:
      if (!damaged.Append(file.bytes, file.size)) return false;
      damaged.bytes[(step.at / 8) % file.size] ^= static_cast<unsigned char>(1 << (step.at % 8));
      return true;
    case DamageTruncated:
      return damaged.Append(file.bytes, step.at % file.size);
    case DamageBlockResized:
      return blockCount && Rewrite(file, start, block, true,
                                   (block.size + 1 + step.at % 7) * (step.at % 2 ? 2 : 1), damaged);
    case DamageBlockEmptied:
      return blockCount && Rewrite(file, start, block, true, 0, damaged);
    case DamageBlockDropped:
      return blockCount && Rewrite(file, start, block, false, 0, damaged);
    case DamageBlockDuplicated:
      return blockCount &&
             InsertBlocks(file, block.next, file.bytes + start, block.next - start, damaged);
    case DamageUnknownTag: {
      const unsigned char unknown[BlockHeaderSize + 1] = {'Q', 'Z', 'X', 'J', 1, 0, 0, 0, 0x5A};
      return InsertBlocks(file, start, unknown, sizeof unknown, damaged);
    }
    default:
      return damaged.Append(file.bytes, file.size);
  }
}
