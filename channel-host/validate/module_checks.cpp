// Checks of the module file and its type record.
#include <string.h>

#include "channel-host/harness/channel_rules/host_call.h"
#include "channel-host/harness/channel_rules/journal_rules.h"
#include "channel-host/harness/channel_rules/known_types.h"
#include "channel-host/harness/channel_rules/raw_channel.h"
#include "channel-host/harness/module_file/channel_class.h"
#include "channel-host/validate/check_functions.h"
#include "channel-host/validate/check_helpers.h"
#include "channel-host/validate/new_channel.h"
#include "veltrane/base/format_text.h"
#include "veltrane/engine/ozm_list.h"
#include "veltrane/journal/journal.h"

// Tests what a loaded module says about itself: its two entry points, the type record GetType
// gives, its file name, the types and child slots it uses and the name its constructor sets. Each
// check takes the module in target and calls Fail when a rule is broken, leaving the result alone
// otherwise. Between the first check and the last, the checks go through GetType or InitDLL
// without testing that they were found, so both must exist by then. The two journal rules learn
// what an instance declares, and FirstBrokenCall then gives the call that went beyond it.
void CheckEntryPoints(ValidationTarget& target, CheckResult& result) {
  if (!target.entryPointsFound) {
    FailOnModuleFile(result, target.loadError, target.path,
                     "GetType and InitDLL exported under their plain names");
  }
}

// Works on the module's own record, not a copy: it keeps the bytes, damages the record in place
// and expects the second call to restore it. A GetType that fills its record only once therefore
// fails.
void CheckGetTypeStable(ValidationTarget& target, CheckResult& result) {
  ChannelType* first = target.module.getType();
  unsigned char before[sizeof(ChannelType)];
  memcpy(before, first, sizeof before);
  // Damage what GetType writes; the call must write it all again. The name may lack its NUL.
  const void* nameEnd = memchr(first->name, '\0', sizeof first->name);
  // A name of 4 characters has just those 4 bytes overwritten. Its NUL and the bytes after it
  // stay, because the comparison below covers them too and a GetType that copies only the string
  // would not put them back.
  memset(first->name, 'x',
         nameEnd ? static_cast<size_t>(static_cast<const char*>(nameEnd) - first->name)
                 : sizeof first->name);
  first->primaryGuid = ZeroGuid;
  first->secondaryGuid = ZeroGuid;
  // An exclusive or with a nonzero value changes the code whatever it was; a fixed value could
  // happen to equal the right one.
  first->kindCode ^= 0x5a5a;
  ChannelType* second = target.module.getType();
  // Tested first, since a record at another address was never damaged and comparing its bytes
  // would prove nothing.
  if (second != first) {
    Fail(result, "another address on the second call", "the same address on every call");
    return;
  }
  for (unsigned i = 0; i < sizeof before; ++i) {
    if (reinterpret_cast<unsigned char*>(second)[i] != before[i]) {
      char observed[96];
      FormatText(observed, sizeof observed, "byte %u of the record differs after a second call", i);
      Fail(result, observed, "the same 132 bytes");
      return;
    }
  }
}

// The expected name is derived from the primary GUID. The comparison is exact, so a difference in
// letter case alone fails.
void CheckFileName(ValidationTarget& target, CheckResult& result) {
  char expected[ModuleFileNameSize];
  ModuleFileNameFor(target.module.getType()->primaryGuid, expected);
  const char* name = ModuleFileName(target.path);
  if (strcmp(name, expected) != 0) Fail(result, name, expected);
}

void CheckDependencies(ValidationTarget& target, CheckResult& result) {
  Ozm_Channel* channel = NewChannel(target);
  Ozm_List dependencies;
  {
    // The inner scope ends this host call before DeleteChannel opens its own.
    InHostCall call("DoDependencyInit");
    channel->DoDependencyInit(&dependencies);
  }
  // Deleted before the list is looked at, so the early return below leaves no instance behind.
  DeleteChannel(channel);
  for (int i = 0; i < dependencies.Count(); ++i) {
    if (HostProvidesType(dependencies.At(i))) continue;
    char guidText[GuidTextSize];
    FormatGuid(dependencies.At(i), guidText);
    char observed[96];
    FormatText(observed, sizeof observed, "a dependency on %s", guidText);
    Fail(result, observed, "dependencies on DirectGraphics or Value only");
    return;
  }
}

void CheckTypeRecord(ValidationTarget& target, CheckResult& result) {
  const ChannelType* type = target.module.getType();
  unsigned char first[sizeof(ChannelType)];
  // A copy, because the second GetType call may write to this same record, and comparing the
  // record with itself would find no difference.
  memcpy(first, type, sizeof first);
  const void* end = memchr(type->name, '\0', sizeof type->name);
  char observed[128];
  // The order matters: the later branches run only once the name is known to end within its array,
  // and only the first fault found is reported.
  if (!end) {
    FormatText(observed, sizeof observed, "a name of %u bytes without its NUL",
               static_cast<unsigned>(sizeof type->name));
    Fail(result, observed, "a name that ends within its 80 bytes");
  } else if (!type->name[0]) {
    Fail(result, "an empty name", "the type's name");
  } else if (SameGuid(type->primaryGuid, ZeroGuid) || SameGuid(type->secondaryGuid, ZeroGuid)) {
    FormatText(observed, sizeof observed, "the %s GUID is all zero",
               SameGuid(type->primaryGuid, ZeroGuid) ? "primary" : "secondary");
    Fail(result, observed, "GUIDs of the type");
  } else if (memcmp(first, target.module.getType(), sizeof first) != 0) {
    Fail(result, "other bytes after the second GetType call", "the same 132 bytes on each call");
  }
}

namespace {

// Every type looked up is one DoDependencyInit declared.
class LookupsDeclared : public JournalRule {
 public:
  void Learn(RawChannel& channel) override { channel.DoDependencyInit(&dependencies); }
  // Gives null while the rule holds, else the GUID's text. The text is kept in a member so that
  // the pointer outlives this call, for as long as the rule object does.
  const char* Broken() override {
    const int lookup = UndeclaredLookup(dependencies);
    if (lookup < 0) return nullptr;
    FormatGuid(JournalRecordAt(lookup).lookup.type, type);
    return type;
  }

 private:
  Ozm_List dependencies;
  char type[GuidTextSize];
};

// Every child slot read is one the constructor declared.
class ReadsDeclared : public JournalRule {
 public:
  void Learn(RawChannel& channel) override {
    declared = channel.Channel()->GetChildCreationCount();
  }
  const char* Broken() override {
    const int read = UndeclaredChildRead(declared);
    if (read < 0) return nullptr;
    // Kept beside the returned journal line because the report names the slot by its number.
    slot = JournalRecordAt(read).child.slot;
    return JournalLine(read);
  }

  int declared = 0;
  int slot = 0;
};

}  // namespace

// Every type the module looks up (GetSharedChannel, as the journal shows it) while an instance
// is made, passes, saves, loads, is copied and is deleted, is one that DoDependencyInit declares.
void CheckDependenciesCoverLookups(ValidationTarget& target, CheckResult& result) {
  // The rule object must live until the report is written, as lookup points into it.
  LookupsDeclared rule;
  const char* lookup = nullptr;
  const char* when = FirstBrokenCall(target, rule, &lookup);
  if (!when) return;
  char observed[128];
  FormatText(observed, sizeof observed, "%s looks up %s, which is not declared", when, lookup);
  Fail(result, observed, "each type it looks up declared by DoDependencyInit");
}

// Every child slot the module reads (GetChild) in those calls is one it declares: the host has
// no slot beyond them to give.
void CheckChildSlotsCoverReads(ValidationTarget& target, CheckResult& result) {
  ReadsDeclared rule;
  const char* read = nullptr;
  const char* when = FirstBrokenCall(target, rule, &read);
  if (!when) return;
  char observed[160];
  if (rule.declared > 0) {
    FormatText(observed, sizeof observed, "%s reads child slot %d, which is not declared (%s)",
               when, rule.slot, read);
  } else {
    FormatText(observed, sizeof observed, "%s reads child slot %d, and no slot is declared (%s)",
               when, rule.slot, read);
  }
  char expected[96];
  // With 3 slots declared this reads "slots 0 to 2"; with 1, "slot 0"; with none there is no range
  // to name.
  if (rule.declared > 1) {
    FormatText(expected, sizeof expected, "reads of the declared slots 0 to %d only",
               rule.declared - 1);
  } else if (rule.declared == 1) {
    FormatText(expected, sizeof expected, "reads of the declared slot 0 only");
  } else {
    FormatText(expected, sizeof expected, "no child slot read, as none is declared");
  }
  Fail(result, observed, expected);
}

void CheckChannelName(ValidationTarget& target, CheckResult& result) {
  // Cleared before the instance is made, so that a SetChannelName record found below comes from
  // its construction.
  JournalReset();
  Ozm_Channel* channel = NewChannel(target);
  const bool named = FindJournalRecord(JournaledCall::SetChannelName) >= 0;
  // The channel itself decides whether the check fails; the journal only tells an empty name that
  // was set from a name never set.
  if (!channel->GetChannelName()[0]) {
    Fail(result, named ? "construction set an empty name" : "construction set no name",
         "SetChannelName with the channel's name");
  }
  delete channel;
}

// The module's static type record is built while the module loads: the host's ChannelType
// constructor, run then, sets the host-owned bytes that GetType does not write.
void CheckTypeBuiltAtLoad(ValidationTarget& target, CheckResult& result) {
  // Only a count of zero fails; a module that builds several records passes as well.
  if (target.typesConstructedAtLoad == 0) {
    Fail(result, "the host's ChannelType constructor did not run while the module loaded",
         "a static ChannelType, built at load");
  }
}
