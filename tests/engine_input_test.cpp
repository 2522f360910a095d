// The fuzzing engines' input read as steps: every field within the module's ranges, a step the
// module has nothing for dropped, a partial record not read, and a sequence written back as
// the same bytes, so that whole records moved by the mutator keep their steps.
#include "channel-host/fuzz/engine_input.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

FuzzModuleFacts Facts(int slots, int settings) {
  FuzzModuleFacts facts = {};
  facts.slotCount = slots;
  facts.settingCount = settings;
  for (int i = 0; i < settings; ++i) facts.settings[i] = {{'S', 'E', 'T', char('0' + i), 0}, 1};
  return facts;
}

std::unique_ptr<FuzzSequence> Read(const Bytes& input, const FuzzModuleFacts& facts) {
  auto sequence = std::make_unique<FuzzSequence>();
  SequenceFromEngineInput(input.data(), input.size(), facts, *sequence);
  return sequence;
}

TEST(EngineInput, TakesEachFieldWithinItsRange) {
  // Connect with slot 9 and value 200, Set with setting 7 and byte 0x5a, Load with damage 13.
  const Bytes input = {0x03,      OpConnect, 6, 0,  9, 200,  0,    0,    0,
                       OpSetting, 1,         0, 7,  0, 0,    0x5a, 0x12, OpLoad + 13,
                       0,         0,         0, 13, 0, 0x34, 0x12};
  const auto sequence = Read(input, Facts(3, 2));
  ASSERT_EQ(sequence->count, 3);
  EXPECT_TRUE(sequence->stencilBuffer);
  const FuzzStep& connect = sequence->steps[0];
  EXPECT_EQ(connect.operation, OpConnect);
  EXPECT_EQ(connect.instance, 6 % MaxFuzzInstances);
  EXPECT_EQ(connect.slot, 9 % 3);
  EXPECT_EQ(connect.value, 200 % FuzzValueCount);
  const FuzzStep& set = sequence->steps[1];
  EXPECT_EQ(set.slot, 7 % 2);
  EXPECT_EQ(set.at, 0x5a);  // a setting's byte: the second byte of `at` is not its
  const FuzzStep& load = sequence->steps[2];
  EXPECT_EQ(load.operation, (OpLoad + 13) % FuzzOperationCount);
}

TEST(EngineInput, DropsWhatTheModuleHasNothingForAndPartialRecords) {
  const Bytes input = {0x00, OpConnect, 0, 0,      0, 0, 0, 0, 0, OpSetting, 0, 0,      0, 0,
                       0,    7,         0, OpPass, 0, 0, 0, 0, 1, 0,         0, OpPass, 0, 0};
  const auto sequence = Read(input, Facts(0, 0));
  ASSERT_EQ(sequence->count, 1);
  EXPECT_EQ(sequence->steps[0].operation, OpPass);
  EXPECT_EQ(sequence->steps[0].flag, 1);
  EXPECT_EQ(Read({}, Facts(0, 0))->count, 0);
}

TEST(EngineInput, ASequenceWrittenReadsBackAsItself) {
  const FuzzModuleFacts facts = Facts(4, 3);
  Bytes input = {0x01};
  for (int record = 0; record < 64; ++record) {
    for (int b = 0; b < 8; ++b) input.push_back(static_cast<unsigned char>(record * 37 + b * 101));
  }
  const auto sequence = Read(input, facts);
  Bytes written(MaxEngineInputBytes);
  written.resize(EngineInputFromSequence(*sequence, written.data()));
  const auto again = Read(written, facts);
  ASSERT_EQ(again->count, sequence->count);
  for (int i = 0; i < sequence->count; ++i) {
    const FuzzStep &a = sequence->steps[i], &b = again->steps[i];
    EXPECT_EQ(Bytes({a.operation, a.instance, a.source, a.slot, a.value, a.flag}),
              Bytes({b.operation, b.instance, b.source, b.slot, b.value, b.flag}))
        << "step " << i;
    EXPECT_EQ(a.at, b.at) << "step " << i;
  }
}

}  // namespace
