// Blocks given from outside, put in place of a saved channel's own or added to it.
#include "channel-host/harness/channel_rules/block_override.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "veltrane/channel_file/channel_file_format.h"

namespace {

// A channel file of one channel holding the blocks given as TAG and payload.
void MakeFile(const std::vector<std::pair<std::string, std::string>>& blocks, FileBytes& file) {
  // The result goes into an argument because gtest's ASSERT macros need a function that returns
  // void. A failed append ends this helper alone; the calling test runs on.
  std::string body;
  for (const auto& [tag, payload] : blocks) {
    unsigned char size[4];
    WriteLittleEndian32(size, static_cast<unsigned>(payload.size()));
    body += tag + std::string(reinterpret_cast<char*>(size), 4) + payload;
  }
  // Bytes not listed are zero, which gives the channel an all-zero type. Version 1 starts at byte
  // 4 and the count of one channel at byte 8; the blocks' total size follows the 16 type bytes.
  unsigned char header[FileHeaderSize + ChannelHeaderSize] = {'V', 'C', 'H', 'F', 1, 0, 0, 0, 1};
  WriteLittleEndian32(header + FileHeaderSize + 16, static_cast<unsigned>(body.size()));
  ASSERT_TRUE(file.Append(header, sizeof header));
  ASSERT_TRUE(file.Append(body.data(), body.size()));
}

// The blocks of the file's channel as "TAG=payload", after checking that they fill the channel.
std::vector<std::string> Blocks(const FileBytes& file) {
  std::vector<std::string> found;
  SavedBlock block;
  unsigned long offset = FirstSavedBlock();
  for (; ReadSavedBlock(file, offset, &block); offset = block.next) {
    found.push_back(std::string(block.tag) + "=" +
                    std::string(reinterpret_cast<char*>(file.bytes + block.payload), block.size));
  }
  // The walk stops where no further block can be read, so only an offset equal to the file's size
  // shows that no stray bytes follow the last block.
  EXPECT_EQ(offset, file.size);
  EXPECT_EQ(ReadLittleEndian32(file.bytes + FirstSavedBlock() - 4), file.size - FirstSavedBlock());
  return found;
}

// The payload is borrowed, so its characters must outlive the override, as literals do. strlen
// sets the size, so a payload cannot hold a zero byte.
BlockOverride Override(const char* tag, const char* payload) {
  BlockOverride block;
  memcpy(block.tag, tag, 5);
  block.payload = reinterpret_cast<const unsigned char*>(payload);
  block.size = strlen(payload);
  return block;
}

TEST(BlockOverride, ReplacesTheFirstOfItsTagOrAddsItAtTheEnd) {
  FileBytes file;
  MakeFile({{"NAME", "n"}, {"AAAA", "1"}, {"BBBB", "22"}, {"AAAA", "3"}}, file);
  struct Case {
    std::vector<BlockOverride> blocks;
    std::vector<std::string> expected;
  };
  // In the last case the second CCCC replaces the block that the first one added, so 5 remains and
  // 4 is gone.
  const Case cases[] = {
      {{}, {"NAME=n", "AAAA=1", "BBBB=22", "AAAA=3"}},
      {{Override("AAAA", "xyz")}, {"NAME=n", "AAAA=xyz", "BBBB=22", "AAAA=3"}},
      {{Override("BBBB", "")}, {"NAME=n", "AAAA=1", "BBBB=", "AAAA=3"}},
      {{Override("CCCC", "4"), Override("DDDD", "")},
       {"NAME=n", "AAAA=1", "BBBB=22", "AAAA=3", "CCCC=4", "DDDD="}},
      {{Override("CCCC", "4"), Override("CCCC", "5")},
       {"NAME=n", "AAAA=1", "BBBB=22", "AAAA=3", "CCCC=5"}},
  };
  for (const Case& c : cases) {
    FileBytes out;
    ASSERT_TRUE(ApplyBlockOverrides(file, c.blocks.data(), static_cast<int>(c.blocks.size()), out));
    EXPECT_EQ(Blocks(out), c.expected);
  }
}

}  // namespace
