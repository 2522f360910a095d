// What a ClearScreen channel tells the host while it is built, and the module's type record.
#include <cstring>
#include <vector>

#include "tests/hosted_module.h"

namespace {

using ::testing::ElementsAre;

using Construction = HostedModule;

// The bytes are copied out, so the result is a snapshot that later writes to the object do not
// change. The tests below rely on this when they edit it.
std::vector<unsigned char> BytesOf(const void* object, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(object);
  return std::vector<unsigned char>(bytes, bytes + size);
}

TEST_F(Construction, CallsTheHostInOrder) {
  NewChannel();
  // The base constructor comes first, then the name and the graphics lookup, then the children.
  // ChannelType() appears once ahead of three SetChildCreateType lines, so one record is refilled
  // for each slot.
  EXPECT_THAT(
      TakeJournal(),
      ElementsAre("Ozm_Channel()", "SetChannelName(\"ClearScreen\")",
                  "GetSharedChannel(E2D1C95B-1B84-4D94-A373-BEBABADF7AEE, 0) -> DirectGraphics",
                  "ChannelType()", "SetChildCreationCount(4)",
                  "SetChildCreateType({name \"Value\", type BE69CCC4-CFC1-4362-AC81-767D199BBFC3, "
                  "index 0, flag2 1, label \"R\"}, 0)",
                  "SetChildCreateType({name \"Value\", type BE69CCC4-CFC1-4362-AC81-767D199BBFC3, "
                  "index 1, flag2 1, label \"G\"}, 1)",
                  "SetChildCreateType({name \"Value\", type BE69CCC4-CFC1-4362-AC81-767D199BBFC3, "
                  "index 2, flag2 1, label \"B\"}, 2)"));
}

TEST_F(Construction, WithoutGraphicsReportsOnceAndIsOtherwiseComplete) {
  ShareNoGraphics();
  Wim_DX8_ClearScreen* first = NewChannel();
  Wim_DX8_ClearScreen* second = NewChannel();
  int messages = 0;
  for (const std::string& line : TakeJournal()) {
    // The comparison adds 1 for each line that matches the whole message exactly.
    messages += line == "ShowDebugMessage(\"Couldn't initialize Direct Graphics !\")";
  }
  EXPECT_EQ(messages, 2);  // one per instance
  for (Wim_DX8_ClearScreen* channel : {first, second}) {
    EXPECT_STREQ(channel->GetChannelName(), "ClearScreen");
    EXPECT_EQ(channel->GetChildCreationCount(), 4);
    EXPECT_NE(channel->GetChildCreateRecord(2), nullptr);
    EXPECT_TRUE(channel->GetClearColorBuffer() && channel->GetClearZBuffer() &&
                channel->GetClearStencilBuffer());
  }

  // A service shared later changes nothing: the channel never looks again, nor calls anything.
  ShareGraphics(GraphicsSettings());
  EXPECT_THAT(Pass(first), ElementsAre());
}

TEST_F(Construction, ChildRecordsArriveByteForByte) {
  // The fill byte stands in every byte the host constructor writes, so bytes the module leaves
  // alone can be told from those it sets. It goes back to 0 right after, so later channels are
  // built as usual.
  SetChannelTypeFillByte(0xA5);
  Wim_DX8_ClearScreen* channel = NewChannel();
  SetChannelTypeFillByte(0);

  // The first three GUID fields are stored low byte first, so BE69CCC4 becomes C4 CC 69 BE; the
  // last eight bytes keep their written order.
  const unsigned char valueGuid[] = {0xC4, 0xCC, 0x69, 0xBE, 0xC1, 0xCF, 0x62, 0x43,
                                     0xAC, 0x81, 0x76, 0x7D, 0x19, 0x9B, 0xBF, 0xC3};
  const char* const labels[] = {"R", "G", "B"};
  for (int slot = 0; slot < 3; ++slot) {
    SCOPED_TRACE(slot);
    // Starts as all fill and is then overlaid with what the module and the record's own
    // constructor write. The name takes six bytes with its NUL, so the rest of its room stays
    // 0xA5.
    std::vector<unsigned char> expected(264, 0xA5);
    std::memcpy(&expected[0x00], "Value", 6);
    std::memcpy(&expected[0x50], valueGuid, 16);
    std::memset(&expected[0x60], 0x11, 16);  // secondaryGuid keeps the wildcard
    const unsigned char index[] = {static_cast<unsigned char>(slot), 0, 0, 0};
    std::memcpy(&expected[0x84], index, 4);
    expected[0x88] = 0;
    expected[0x89] = 1;
    // The label begins at 0x8a and takes two bytes, its letter and the NUL, so the room from 0x8c
    // up to 0xf0 is left unwritten.
    std::memcpy(&expected[0x8a], labels[slot], 2);
    std::memset(&expected[0xf0], 0, 16);
    const unsigned char values[] = {0, 0, 0, 0, 1, 0, 0, 0};
    std::memcpy(&expected[0x100], values, sizeof values);

    const ChildCreation* record = channel->GetChildCreateRecord(slot);
    // This must stop the test on null, since the record is read through the pointer next.
    ASSERT_NE(record, nullptr);
    std::vector<unsigned char> actual = BytesOf(record, sizeof *record);
    // The label room past its NUL is the record's own memory, never written by anyone.
    std::copy(expected.begin() + 0x8c, expected.begin() + 0xf0, actual.begin() + 0x8c);
    EXPECT_EQ(actual, expected);
  }
  // Four children are announced but just three are described, so the last slot has no record.
  EXPECT_EQ(channel->GetChildCreateRecord(3), nullptr);
}

TEST_F(Construction, DeclaresItsDependencyOnGraphicsOnly) {
  Wim_DX8_ClearScreen* channel = NewChannel();
  JournalReset();
  Ozm_List dependencies;
  channel->DoDependencyInit(&dependencies);
  ASSERT_EQ(dependencies.Count(), 1);
  EXPECT_EQ(std::memcmp(&dependencies.At(0), &DirectGraphicsTypeGuid, sizeof(GUID)), 0);
  EXPECT_THAT(TakeJournal(),
              ElementsAre("AddChannelGuidDepend(E2D1C95B-1B84-4D94-A373-BEBABADF7AEE, list)"));
}

TEST_F(Construction, GetTypeRewritesTheSameRecordAndNothingElse) {
  ChannelType* first = module.getType();
  // Taken while the record is still good. The edits below repeat only the marks that must survive,
  // so the zeroed GUIDs and the changed kindCode have to be restored by the second call.
  std::vector<unsigned char> expected = BytesOf(first, sizeof *first);
  EXPECT_STREQ(first->name, "ClearScreen");
  EXPECT_EQ(std::memcmp(&first->primaryGuid, &ClearScreenTypeGuid, sizeof(GUID)), 0);
  EXPECT_EQ(std::memcmp(&first->secondaryGuid, &ClearScreenTypeGuid, sizeof(GUID)), 0);
  EXPECT_EQ(first->kindCode, 1);

  // Damage the fields GetType owns, and mark the bytes it must leave alone.
  std::memcpy(first->name, "Damaged name", 13);
  std::memset(first->name + 13, 0xEE, sizeof first->name - 13);
  first->primaryGuid = ZeroGuid;
  first->secondaryGuid = ZeroGuid;
  first->kindCode = 7;
  std::memset(first->hostOwnedA, 0xEE, sizeof first->hostOwnedA);
  std::memset(first->hostOwnedB, 0xEE, sizeof first->hostOwnedB);
  std::memset(&expected[13], 0xEE, 80 - 13);
  // The host's two blocks of eight bytes lie on either side of kindCode, which sits at 0x78; it is
  // left out here because GetType must write it.
  std::memset(&expected[0x70], 0xEE, 8);
  std::memset(&expected[0x7c], 0xEE, 8);
  expected[12] = '\0';  // the byte after the NUL of "ClearScreen": "Damaged name" ends there

  ChannelType* second = module.getType();
  // The same address comes back, so a pointer from an earlier call still points at the current
  // record.
  EXPECT_EQ(second, first);
  EXPECT_EQ(BytesOf(second, sizeof *second), expected);
}

}  // namespace
