// Where a compared or dictionary value goes: whole in a block of several bytes, a byte a step in
// the order they lie in memory across a wide setting's one-byte blocks, never anywhere else.
#include "channel-host/fuzz/setting_places.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

TEST(SettingPlaces, AValueGoesWholeIntoABlockOrAcrossAWideSetting) {
  FuzzModuleFacts facts = {};
  facts.settingCount = 6;
  facts.settings[0] = {"KYA0", 1};
  facts.settings[1] = {"LIM0", 1};
  facts.settings[2] = {"LIM1", 1};
  facts.settings[3] = {"LIM2", 1};
  facts.settings[4] = {"LIM3", 1};
  facts.settings[5] = {"BLOK", 8};
  const Bytes magic = {0xde, 0xc0, 0xa1, 0x5e};
  int inBlock = 0, acrossLim = 0;
  for (uint64_t seed = 1; seed <= 200; ++seed) {
    FuzzRandom random(seed);
    FuzzStep steps[MaxValueSteps];
    const int count = StepsForValue(random, facts, 0x5EA1C0DE, 4, steps);
    SCOPED_TRACE(seed);
    if (count == 1) {
      ASSERT_EQ(steps[0].slot, 5);
      Bytes payload(8);
      SettingPayload(steps[0], payload.data(), payload.size());
      EXPECT_EQ(payload, Bytes({0xde, 0xc0, 0xa1, 0x5e, 0xde, 0xc0, 0xa1, 0x5e}));
      ++inBlock;
      continue;
    }
    ASSERT_EQ(count, 4);
    Bytes bytes;
    for (int b = 0; b < count; ++b) {
      EXPECT_EQ(steps[b].operation, OpSetting);
      EXPECT_EQ(steps[b].slot, steps[0].slot + b);
      bytes.push_back(static_cast<unsigned char>(steps[b].at));
    }
    EXPECT_EQ(bytes, magic);
    acrossLim += steps[0].slot == 1;
  }
  // Mostly where the width matches: the wide setting of 4 bytes.
  EXPECT_GT(acrossLim, 100);
  EXPECT_GT(inBlock, 0);

  // A narrower value in a block: zero-extended to 4 bytes, or repeated as it is.
  bool extended = false, repeated = false;
  for (uint64_t seed = 1; seed <= 50; ++seed) {
    FuzzRandom random(seed);
    FuzzStep step = FuzzStep();
    SetBlockFromValue(random, 0x1234, 2, 8, step);
    Bytes payload(8);
    SettingPayload(step, payload.data(), payload.size());
    extended |= payload == Bytes({0x34, 0x12, 0, 0, 0x34, 0x12, 0, 0});
    repeated |= payload == Bytes({0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12});
    EXPECT_TRUE(payload == Bytes({0x34, 0x12, 0, 0, 0x34, 0x12, 0, 0}) ||
                payload == Bytes({0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12}));
  }
  EXPECT_TRUE(extended && repeated);
}

}  // namespace
