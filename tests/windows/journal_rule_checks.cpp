// The Wine tier's checks that the rules read the journal's records, not its lines.
#include "tests/windows/journal_rule_checks.h"

#include "channel-host/harness/channel_rules/journal_rules.h"
#include "host/direct_graphics.h"
#include "host/ozm_channel.h"
#include "tests/windows/check.h"
#include "veltrane/engine/engine_control.h"
#include "veltrane/journal/journal.h"

void RunJournalRuleChecks() {
  Ozm_Channel* previous = HostEngine()->GetSharedChannel(DirectGraphicsTypeGuid, 0);
  // Named "null", a channel found reads in its line as a lookup that found nothing.
  Ozm_Channel found;
  found.SetChannelName("null");
  ShareChannel(DirectGraphicsTypeGuid, &found);
  JournalReset();
  HostEngine()->GetSharedChannel(DirectGraphicsTypeGuid, 0);
  ShareChannel(DirectGraphicsTypeGuid, nullptr);
  HostEngine()->GetSharedChannel(DirectGraphicsTypeGuid, 0);
  CHECK_EQUAL(JournalRecordCount(), 2);
  CHECK_TEXT(JournalLine(0), JournalLine(1));
  CHECK_EQUAL(FailedLookups(), 1);
  ShareChannel(DirectGraphicsTypeGuid, previous);

  // The service's destructor is told by the channel, not by a line that begins with its name.
  Ozm_Channel service;
  service.SetChannelName("DirectGraphics");
  Ozm_Channel* module = new Ozm_Channel;
  module->SetChannelName("DirectGraphics Clear");
  JournalReset();
  delete module;
  CHECK(!Destroyed(&service));
  CHECK(Destroyed(module));
  JournalReset();
}
