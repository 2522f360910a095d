// The copy rule, checked on the journal of one copy operation and on what it made.
#include "channel-host/harness/channel_rules/copy_rule.h"

#include "veltrane/base/format_text.h"
#include "veltrane/journal/journal.h"

bool BreaksCopyRule(const char* what, Ozm_Channel* made, const GUID& typeGuid,
                    const ChannelLikeness& source, CopyFault& fault) {
  if (const int lookup = FindJournalRecord(JournaledCall::GetSharedChannel); lookup >= 0) {
    FormatText(fault.observed, sizeof fault.observed, "%s made a lookup: %s", what,
               JournalLine(lookup));
    fault.expected = "the source's service, borrowed";
    return true;
  }
  if (const int message = FindJournalRecord(JournaledCall::ShowDebugMessage); message >= 0) {
    FormatText(fault.observed, sizeof fault.observed, "%s showed %s", what, JournalLine(message));
    fault.expected = "no message";
    return true;
  }
  ChannelLikeness seen;
  {
    JournalPause pause;
    SeeChannel(made, typeGuid, seen);
  }
  char differs[160];
  if (LikenessDiffers(source, seen, differs, sizeof differs)) {
    FormatText(fault.observed, sizeof fault.observed, "%s %s", what, differs);
    fault.expected = "the source's name, child slots and settings";
    return true;
  }
  return false;
}
