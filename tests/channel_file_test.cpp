// The stand-in host's channel files: framing, damaged files, and the one-byte copy.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>

#include "host/file_loader.h"
#include "host/file_saver.h"
#include "tests/fixture_path.h"
#include "tests/scratch_folder.h"

namespace {

TEST(ChannelFile, DamagedFilesAreRejectedWithFileAndOffset) {
  struct Case {
    const char* fixture;
    const char* error;
  };
  // Each message gives the offset of the field at fault. The blocks' size stands at byte 28, after
  // 12 bytes of file header and 16 of type. The size 2147483632 is 15 below the largest signed
  // 32-bit number, so adding it to an offset such as 56 would overflow that type.
  const Case cases[] = {
      {"truncated.chn",
       "truncated.chn: byte 28: channel 0 declares 38 bytes of blocks, but only 33 are left in "
       "the file"},
      {"size_past_end.chn",
       "size_past_end.chn: byte 56: block \"CLCO\" declares 2147483632 payload bytes, but "
       "channel 0 has 1 left"},
      {"wrong_version.chn",
       "wrong_version.chn: byte 4: version 2 is not supported (this host reads version 1)"},
      {"wrong_magic.chn",
       "wrong_magic.chn: byte 0: this is not a channel file (no \"VCHF\" magic)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    OzmFileLoader loader;
    EXPECT_FALSE(loader.ReadFile(Fixture(c.fixture).c_str()));
    // A failed read must leave no channel behind, not even those before the damage.
    EXPECT_EQ(loader.ChannelCount(), 0);
    const std::string error = loader.Error();
    // Only the end of the message is compared, since it begins with the fixture's full path, which
    // differs between checkouts.
    EXPECT_EQ(error.substr(error.size() - std::strlen(c.error)), c.error);
  }
}

TEST(ChannelFile, MissingFileIsNamed) {
  OzmFileLoader loader;
  EXPECT_FALSE(loader.ReadFile("/nonexistent/a.chn"));
  EXPECT_STREQ(loader.Error(), "/nonexistent/a.chn: cannot open it: No such file or directory");
}

TEST(ChannelFile, GotoTagFindsBlocksInAnyOrderAndAMissHidesNothing) {
  OzmFileLoader loader;
  ASSERT_TRUE(loader.ReadFile(Fixture("current_then_legacy_depth.chn").c_str()));
  ASSERT_TRUE(loader.SelectChannel(0));
  char legacy[] = "CSZB", missing[] = "XXXX", current[] = "CLZB";
  // Whichever of the two blocks comes first in the file, one of these searches has to go
  // backwards, so a search cannot simply continue from the last block found. The failed search in
  // between must not disturb that either.
  EXPECT_TRUE(loader.GotoTag(legacy, 0));
  EXPECT_FALSE(loader.GotoTag(missing, 0));
  EXPECT_TRUE(loader.GotoTag(current, 0));
  EXPECT_STREQ(current, "CLZB");
  EXPECT_TRUE(loader.GotoTag(legacy, 0));
}

// The size-less copy writes one byte at most, however large the stored block.
TEST(ChannelFile, SizeLessCopyWritesAtMostOneByte) {
  OzmFileLoader loader;
  ASSERT_TRUE(loader.ReadFile(Fixture("oversized_blocks.chn").c_str()));
  ASSERT_TRUE(loader.SelectChannel(0));
  char tag[] = "CLCO";
  ASSERT_TRUE(loader.GotoTag(tag, 0));
  EXPECT_EQ(loader.FoundBlockSize(), 4096u);
  auto flag = std::make_unique<unsigned char>(0x77);  // a one-byte heap object: ASan guards it
  loader.CopyTagDataToPointer(flag.get());
  // The byte was 0x77 before, so 0 shows that the copy did write the block's first byte.
  EXPECT_EQ(*flag, 0);
  // The copy goes to the middle byte; the 0x55 on either side would show a write before or beyond
  // it.
  unsigned char room[3] = {0x55, 0x55, 0x55};
  char stencil[] = "CSSB";
  ASSERT_TRUE(loader.GotoTag(stencil, 0));
  loader.CopyTagDataToPointer(&room[1]);
  EXPECT_EQ(room[0], 0x55);
  EXPECT_EQ(room[1], 0);
  EXPECT_EQ(room[2], 0x55);
}

TEST(ChannelFile, SaverRefusesMalformedBlocksAndKeepsTheOldFile) {
  const ScratchFolder scratch("saver");
  const std::string path = scratch.Path("saved.chn");
  {
    // This first save puts a whole file at the path that every failing case below then tries to
    // replace. Its payload is two bytes, the x and the literal's terminating zero.
    OzmFileSaver good;
    good.BeginChannel(ZeroGuid);
    good.SaveTag("NAME");
    good.SaveBlockSize(2);
    good.SaveDataToFile("x", 2);
    ASSERT_TRUE(good.WriteFile(path.c_str())) << good.Error();
  }
  struct Case {
    const char* error;
    // Lambdas without captures convert to this plain function pointer.
    void (*save)(OzmFileSaver&);
  };
  const Case cases[] = {
      {"block \"CLCO\" declared 1 payload bytes but 0 were saved",
       [](OzmFileSaver& saver) {
         saver.SaveTag("CLCO");
         saver.SaveBlockSize(1);
       }},
      {"block \"CLCO\" declared 1 payload bytes but more (2) were saved",
       [](OzmFileSaver& saver) {
         saver.SaveTag("CLCO");
         saver.SaveBlockSize(1);
         saver.SaveDataToFile("ab", 2);
       }},
      {"tag \"TOOLONG\" is not four characters long",
       [](OzmFileSaver& saver) { saver.SaveTag("TOOLONG"); }},
      {"payload for block \"CLCO\" was saved before its size",
       [](OzmFileSaver& saver) {
         saver.SaveTag("CLCO");
         saver.SaveDataToFile("a", 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    OzmFileSaver saver;
    saver.BeginChannel(ZeroGuid);
    // The save calls' results are not looked at here: a mistake made in any of them has to be
    // remembered and make WriteFile fail.
    c.save(saver);
    EXPECT_FALSE(saver.WriteFile(path.c_str()));
    EXPECT_STREQ(saver.Error(), c.error);
  }
  // Reading the path back after all the failures shows that none of them truncated or replaced the
  // first file.
  OzmFileLoader loader;
  EXPECT_TRUE(loader.ReadFile(path.c_str())) << "the earlier file is whole";
  EXPECT_EQ(loader.ChannelCount(), 1);
}

TEST(ChannelFile, SaveIntoAFolderThatIsMissingFailsAndSaysWhere) {
  OzmFileSaver saver;
  saver.BeginChannel(ZeroGuid);
  EXPECT_FALSE(saver.WriteFile("/nonexistent/a.chn"));
  EXPECT_STREQ(saver.Error(),
               "/nonexistent/a.chn: cannot create a temporary file beside it: No such file or "
               "directory");
}

}  // namespace
