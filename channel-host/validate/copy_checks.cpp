// The copy operations of the module's channel class, found by their exported names: a copy
// keeps the source's name, child slots and saved bytes and borrows its service, and assigning an
// instance to itself changes nothing.
#include "channel-host/harness/channel_rules/channel_likeness.h"
#include "channel-host/harness/channel_rules/copy_rule.h"
#include "channel-host/harness/channel_rules/journal_rules.h"
#include "channel-host/harness/module_file/channel_class.h"
#include "channel-host/validate/check_functions.h"
#include "channel-host/validate/check_helpers.h"
#include "channel-host/validate/new_channel.h"
#include "veltrane/base/format_text.h"
#include "veltrane/journal/journal.h"

namespace {

// `made`, just copied by `what` from a source seen as `expected`, holds the copy rule and passes
// on its service.
void CheckCopy(ValidationTarget& target, Ozm_Channel* made, const ChannelLikeness& expected,
               const char* what, CheckResult& result) {
  CopyFault fault;
  if (BreaksCopyRule(what, made, target.module.getType()->primaryGuid, expected, fault)) {
    Fail(result, fault.observed, fault.expected);
    return;
  }
  ValueChildren children(made);
  Pass(made);
  if (!DeviceGiven()) {
    char observed[256];
    FormatText(observed, sizeof observed, "%s did not use the source's service", what);
    Fail(result, observed, "passes on the source's service");
  }
}

}  // namespace

void CheckCopies(ValidationTarget& target, CheckResult& result) {
  ChannelClass type;
  char why[192];
  if (!FindChannelClass(target.path, target.module, type, why, sizeof why)) {
    result.outcome = CheckSkipped;
    FormatText(result.expected, sizeof result.expected, "no copy operations to check: %s", why);
    return;
  }
  RawChannel source(NewChangedChannel(target));
  ChannelLikeness sourceSeen;
  SeeChannel(source.Channel(), target.module.getType()->primaryGuid, sourceSeen);
  char what[160];

  if (type.instanceSize) {
    JournalReset();
    RawChannel copy(CopyOf(type, source.Channel()));
    FormatText(what, sizeof what, "copy construction of %s", type.name);
    if (*reinterpret_cast<void**>(copy.Channel()) != *reinterpret_cast<void**>(source.Channel())) {
      // Another class's operations: nothing of it may be called as a channel's.
      FormatText(what, sizeof what,
                 "the only class exporting copy operations, %s, is not "
                 "the class of InitDLL's instances",
                 type.name);
      Fail(result, what, "the channel class's copy operations exported");
      source.Delete();
      return;
    }
    CheckCopy(target, copy.Channel(), sourceSeen, what, result);
    copy.Delete();
  }
  if (result.outcome == CheckPassed) {
    RawChannel assigned(NewChannel(target));
    JournalReset();
    Assign(type, assigned.Channel(), source.Channel());
    FormatText(what, sizeof what, "assignment of %s", type.name);
    CheckCopy(target, assigned.Channel(), sourceSeen, what, result);
    assigned.Delete();
  }
  if (result.outcome == CheckPassed) {
    JournalReset();
    Assign(type, source.Channel(), source.Channel());
    FormatText(what, sizeof what, "assigning a %s to itself", type.name);
    CheckCopy(target, source.Channel(), sourceSeen, what, result);
  }
  if (result.outcome == CheckPassed && !type.instanceSize) {
    result.outcome = CheckSkipped;
    FormatText(result.expected, sizeof result.expected,
               "assignment only: InitDLL's instance came from no heap block the host saw, so the "
               "size of a copy is not known");
  }
  source.Delete();
}
