// A setting step's value: any block's payload that is a value of 1, 2 or 4 bytes repeated is
// taken at the narrowest width and gives back the same payload, anything else is refused; the
// engines' record of a wider value reads as that value, cut to its block, and any other as the
// one byte it always was.
#include "channel-host/fuzz/setting_value.h"

#include <gtest/gtest.h>

#include <vector>

#include "channel-host/fuzz/engine_input.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Payload(const FuzzStep& step, size_t size) {
  Bytes payload(size);
  SettingPayload(step, payload.data(), size);
  return payload;
}

TEST(SettingValue, TakesARepeatedValueAtItsNarrowestWidth) {
  const struct {
    Bytes payload;
    int width;  // 0: refused
  } cases[] = {
      {{0x7f}, 1},
      {{0x7f, 0x7f, 0x7f, 0x7f}, 1},
      {{0x34, 0x12}, 2},
      {{0x34, 0x12, 0x34, 0x12, 0x34, 0x12}, 2},
      {{0xde, 0xc0, 0xa1}, 4},  // three bytes, a fourth zero
      {{0xde, 0xc0, 0xa1, 0x5e}, 4},
      {{0xde, 0xc0, 0xde, 0xc0, 0xde, 0xc0, 0xde, 0xc1}, 0},
      {{0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01}, 4},
      {{1, 2, 3, 4, 5}, 0},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.payload));
    FuzzStep step = FuzzStep();
    step.operation = OpSetting;
    ASSERT_EQ(SetSettingPayload(step, c.payload.data(), c.payload.size()), c.width != 0);
    if (!c.width) continue;
    EXPECT_EQ(SettingValueWidth(step), c.width);
    EXPECT_EQ(Payload(step, c.payload.size()), c.payload);
    if (c.width == 1) EXPECT_EQ(step.at, c.payload[0]) << "a one-byte step as it always was";
    // The same step again from its value.
    FuzzStep again = FuzzStep();
    again.operation = OpSetting;
    SetSettingValue(again, SettingValue(step), SettingValueWidth(step), c.payload.size());
    EXPECT_EQ(Payload(again, c.payload.size()), c.payload);
    EXPECT_EQ(SettingValueWidth(again), c.width);
  }
}

TEST(SettingValue, EngineRecordsOfAWiderValueReadAsIt) {
  FuzzModuleFacts facts = {};
  facts.settingCount = 3;
  facts.settings[0] = {"LIMB", 4};
  facts.settings[1] = {"HALF", 2};
  facts.settings[2] = {"WIDE", 16};
  // A record: operation, instance, source, slot, value, flag, `at` in two bytes.
  const Bytes input = {
      0x00,      OpSetting, 0,    0xa1, 0,    0x5e, 4,    0xde, 0xc0,  // LIMB, 4 bytes
      OpSetting, 0,         0xa1, 1,    0x5e, 4,    0xde, 0xc0,        // HALF takes two of them
      OpSetting, 0,         0x00, 2,    0x00, 2,    0x34, 0x12,        // WIDE, 2 bytes repeated
      OpSetting, 0,         0xa1, 0,    0x5e, 9,    0xde, 0xc0};       // another flag: one byte
  FuzzSequence sequence;
  SequenceFromEngineInput(input.data(), input.size(), facts, sequence);
  ASSERT_EQ(sequence.count, 4);
  EXPECT_EQ(Payload(sequence.steps[0], 4), Bytes({0xde, 0xc0, 0xa1, 0x5e}));
  EXPECT_EQ(Payload(sequence.steps[1], 2), Bytes({0xde, 0xc0}));
  EXPECT_EQ(Payload(sequence.steps[2], 6), Bytes({0x34, 0x12, 0x34, 0x12, 0x34, 0x12}));
  EXPECT_EQ(Payload(sequence.steps[3], 4), Bytes({0xde, 0xde, 0xde, 0xde}));
  // Written back, the same bytes for each step the module can take as it reads it.
  Bytes written(MaxEngineInputBytes);
  written.resize(EngineInputFromSequence(sequence, written.data()));
  EXPECT_EQ(Bytes(written.begin() + 1, written.begin() + 9),
            Bytes(input.begin() + 1, input.begin() + 9));
}

}  // namespace
