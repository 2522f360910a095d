// Settings wider than a byte, kept in one-byte blocks through the SDK's header.
#include "host/wide_setting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A channel of the blocks given as (tag, payload), read back into `loader`.
void Load(const std::vector<std::pair<std::string, std::string>>& blocks, OzmFileLoader& loader) {
  OzmFileSaver saver;
  saver.BeginChannel(GUID{});
  for (const auto& [tag, payload] : blocks) {
    saver.SaveTag(tag.c_str());
    saver.SaveBlockSize(payload.size());
    if (!payload.empty()) saver.SaveDataToFile(payload.data(), payload.size());
  }
  saver.EndChannel();
  ASSERT_TRUE(loader.ReadBytes(saver.Bytes(), saver.ByteCount(), "test") && loader.SelectChannel(0))
      << loader.Error();
}

TEST(WideSetting, SavesEachByteInABlockOfItsOwn) {
  OzmFileSaver saver;
  saver.BeginChannel(GUID{});
  const unsigned period = 0x0a0b0c0d;
  EXPECT_TRUE(SaveWideSetting(saver, "PER", period));
  saver.EndChannel();
  OzmFileLoader loader;
  ASSERT_TRUE(loader.ReadBytes(saver.Bytes(), saver.ByteCount(), "test"));
  ASSERT_TRUE(loader.SelectChannel(0));
  unsigned loaded = 0;
  EXPECT_TRUE(LoadWideSetting(loader, "PER", loaded));
  EXPECT_EQ(loaded, period);
  char tag[] = "PER0";
  ASSERT_TRUE(loader.GotoTag(tag, 0));
  unsigned char first = 0;
  loader.CopyTagDataToPointer(&first);
  EXPECT_EQ(first, 0x0d);  // least significant first
}

// A load is all or nothing: a block missing or empty leaves the setting as it was.
TEST(WideSetting, ALoadTakesEveryByteOrNone) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> blocks;
    bool loads;
  };
  const Case cases[] = {
      {"every block", {{"FLG1", "\x12"}, {"FLG0", "\x34"}}, true},
      {"a block of more bytes", {{"FLG0", "\x34\x99"}, {"FLG1", "\x12"}}, true},
      {"the second block missing", {{"FLG0", "\x34"}}, false},
      {"the first block empty", {{"FLG0", ""}, {"FLG1", "\x12"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OzmFileLoader loader;
    Load(c.blocks, loader);
    unsigned short flags = 0x5555;
    EXPECT_EQ(LoadWideSetting(loader, "FLG", flags), c.loads);
    EXPECT_EQ(flags, c.loads ? 0x1234 : 0x5555);
  }
}

}  // namespace
