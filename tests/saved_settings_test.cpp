// A ClearScreen channel's flags in real channel files.

#include <cstring>
#include <fstream>
#include <iterator>

#include "tests/fixture_path.h"
#include "tests/hosted_module.h"
#include "tests/scratch_folder.h"
#include "veltrane/channel_file/channel_file_format.h"

namespace {

using ::testing::ElementsAre;

class SavedSettings : public HostedModule {
 protected:
  // Loads the file's first channel into `channel`; the base's result is LoadChannel's.
  bool LoadInto(Wim_DX8_ClearScreen* channel, const std::string& file) {
    // The loader lives only for this call, so each load starts from a freshly read file.
    OzmFileLoader loader;
    // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
    // function returning bool. After a failed read the load is therefore still tried.
    EXPECT_TRUE(loader.ReadFile(file.c_str())) << loader.Error();
    EXPECT_TRUE(loader.SelectChannel(0));
    return channel->LoadChannel(loader, nullptr);
  }

  // Declared before `path`, which is built from it: members are initialised in the order of their
  // declaration.
  const ScratchFolder scratch{"saved_settings"};
  const std::string path = scratch.Path("saved.chn");
};

// The order colour, depth, stencil is relied on by every brace initialiser below, and three bools
// swapped would still compile.
struct Flags {
  bool color, depth, stencil;
  bool operator==(const Flags& other) const {
    return color == other.color && depth == other.depth && stencil == other.stencil;
  }
};

// GoogleTest finds this by the argument's namespace, so it must stay beside Flags. Without it a
// failure would show the struct as raw bytes.
void PrintTo(const Flags& flags, std::ostream* out) {
  *out << "{color " << flags.color << ", depth " << flags.depth << ", stencil " << flags.stencil
       << "}";
}

Flags FlagsOf(Wim_DX8_ClearScreen* channel) {
  return {channel->GetClearColorBuffer(), channel->GetClearZBuffer(),
          channel->GetClearStencilBuffer()};
}

TEST_F(SavedSettings, EveryCombinationComesBackFromAFile) {
  for (int bits = 0; bits < 8; ++bits) {
    // Each bit is one flag: 5 is binary 101, so colour and stencil are set and depth is not.
    const Flags flags = {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
    SCOPED_TRACE(::testing::PrintToString(flags));
    Wim_DX8_ClearScreen* saved = NewChannel();
    saved->SetClearColorBuffer(flags.color);
    saved->SetClearZBuffer(flags.depth);
    saved->SetClearStencilBuffer(flags.stencil);
    OzmFileSaver saver;
    saver.BeginChannel(ClearScreenTypeGuid);
    ASSERT_TRUE(saved->SaveChannel(saver));
    // Every round writes the same path, so the size check below also needs the file to be
    // replaced, not appended to.
    ASSERT_TRUE(saver.WriteFile(path.c_str())) << saver.Error();

    // After the base's NAME block: exactly the three blocks, in this order.
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), {});
    const std::size_t base = FileHeaderSize + ChannelHeaderSize + BlockHeaderSize + 12;
    // Each flag's block is 9 bytes: a tag of 4, a length of 4 and a payload of 1, so 27 for the
    // three. It must be an ASSERT, as a shorter file would put `begin() + base` past the end.
    ASSERT_EQ(bytes.size(), base + 3 * 9);
    const std::vector<unsigned char> blocks(bytes.begin() + base, bytes.end());
    const std::vector<unsigned char> expected = {'C', 'L', 'C', 'O', 1, 0, 0, 0, flags.color,
                                                 'C', 'L', 'Z', 'B', 1, 0, 0, 0, flags.depth,
                                                 'C', 'S', 'S', 'B', 1, 0, 0, 0, flags.stencil};
    EXPECT_EQ(blocks, expected);

    // Each flag is saved both set and clear over the eight rounds, so a load that left one at a
    // fixed default would fail in four of them.
    Wim_DX8_ClearScreen* loaded = NewChannel();
    EXPECT_TRUE(LoadInto(loaded, path));
    EXPECT_EQ(FlagsOf(loaded), flags);
  }
}

TEST_F(SavedSettings, FixturesLoadAsOlderAndOddFilesMean) {
  struct Case {
    const char* fixture;
    Flags before;
    bool loads;
    Flags after;
  };
  const Flags on = {true, true, true};
  // The legacy depth byte reads inverted: 0 turns depth on, while 1 and 255 turn it off. Each of
  // those rows starts with depth at the opposite value, so that the load has to change it.
  const Case cases[] = {
      {"no_blocks.chn", on, true, on},
      {"no_blocks.chn", {false, true, false}, true, {false, true, false}},
      {"legacy_depth_0.chn", {true, false, false}, true, {true, true, false}},
      {"legacy_depth_1.chn", on, true, {true, false, true}},
      {"legacy_depth_255.chn", on, true, {true, false, true}},
      {"legacy_then_current_depth.chn", on, true, on},
      {"current_then_legacy_depth.chn", on, true, {true, false, true}},
      {"color_byte_2.chn", {false, true, true}, true, on},
      {"no_base_part.chn", on, false, on},
      // Oversized blocks count by their first byte; empty ones leave the flag as it was.
      {"oversized_blocks.chn", on, true, {false, false, false}},
      {"empty_payloads.chn", {false, true, false}, true, {false, true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    Wim_DX8_ClearScreen* channel = NewChannel();
    channel->SetClearColorBuffer(c.before.color);
    channel->SetClearZBuffer(c.before.depth);
    channel->SetClearStencilBuffer(c.before.stencil);
    // The file without a base part still has to be read and its channel selected, as LoadInto
    // expects both. Only LoadChannel may return false, and the flags must then be unchanged.
    EXPECT_EQ(LoadInto(channel, Fixture(c.fixture)), c.loads);
    EXPECT_EQ(FlagsOf(channel), c.after);
  }
}

TEST_F(SavedSettings, LooksUpTheLegacyBlockFirst) {
  Wim_DX8_ClearScreen* channel = NewChannel();
  // Reset after the channel is made, so that the journal holds the load's calls alone.
  JournalReset();
  LoadInto(channel, Fixture("legacy_depth_1.chn"));
  // ElementsAre fixes both order and number. The current depth tag is looked up even though the
  // legacy one was found, and a tag that is not found is followed by no copy.
  EXPECT_THAT(
      TakeJournal(),
      ElementsAre("Ozm_Channel::LoadChannel(loader, group) -> true", "GotoTag(\"CSZB\", 0) -> true",
                  "CopyTagDataToPointer(destination) <- 01", "GotoTag(\"CLCO\", 0) -> false",
                  "GotoTag(\"CLZB\", 0) -> false", "GotoTag(\"CSSB\", 0) -> false"));
}

// A saver whose base part cannot be written: the channel adds nothing after it.
TEST_F(SavedSettings, AFailedBaseSaveEndsTheSave) {
  Wim_DX8_ClearScreen* channel = NewChannel();
  OzmFileSaver saver;  // no channel begun: the base's NAME block is refused
  JournalReset();
  // The journal's single entry shows that the channel returned on the base's false result before
  // making any journalled call of its own.
  EXPECT_FALSE(channel->SaveChannel(saver));
  EXPECT_THAT(TakeJournal(), ElementsAre("Ozm_Channel::SaveChannel(saver) -> false"));
}

}  // namespace
