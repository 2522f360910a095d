// The rules read the journal's records, not its lines: a channel's name that reads like another
// answer, or begins like another channel's, is not taken for it.
#include "channel-host/harness/channel_rules/journal_rules.h"

#include <gtest/gtest.h>

#include "host/direct_graphics.h"
#include "host/ozm_channel.h"
#include "veltrane/engine/engine_control.h"
#include "veltrane/journal/journal.h"

namespace {

class JournalRules : public ::testing::Test {
 protected:
  void SetUp() override {
    JournalReset();
    JournalSetRecording(true);
  }
  void TearDown() override {
    JournalSetRecording(false);
    JournalReset();
    ShareChannel(DirectGraphicsTypeGuid, nullptr);
  }
};

// Named "null", a channel found reads in its line as a lookup that found nothing.
TEST_F(JournalRules, ALookupThatFoundAChannelNamedNullFoundOne) {
  Ozm_Channel found;
  found.SetChannelName("null");
  ShareChannel(DirectGraphicsTypeGuid, &found);
  JournalReset();
  HostEngine()->GetSharedChannel(DirectGraphicsTypeGuid, 0);
  ShareChannel(DirectGraphicsTypeGuid, nullptr);
  HostEngine()->GetSharedChannel(DirectGraphicsTypeGuid, 0);
  ASSERT_EQ(JournalRecordCount(), 2);
  EXPECT_STREQ(JournalLine(0), JournalLine(1));
  EXPECT_EQ(FailedLookups(), 1);
}

// The service's destructor is told by the channel, not by a line that begins with its name.
TEST_F(JournalRules, DestroyedIsTheChannelItselfNotOneWhoseNameBeginsWithItsName) {
  Ozm_Channel service;
  service.SetChannelName("DirectGraphics");
  Ozm_Channel* module = new Ozm_Channel;
  module->SetChannelName("DirectGraphics Clear");
  delete module;
  EXPECT_FALSE(Destroyed(&service));
  EXPECT_TRUE(Destroyed(module));
}

}  // namespace
