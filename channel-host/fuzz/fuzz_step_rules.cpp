// The rules a fuzz run checks after its steps, each by the name a failure reports.
#include "channel-host/fuzz/fuzz_step_rules.h"

#include <stdarg.h>
#include <string.h>

#include "channel-host/harness/channel_rules/copy_rule.h"
#include "channel-host/harness/channel_rules/journal_rules.h"
#include "channel-host/harness/heap/guarded_heap.h"
#include "veltrane/base/format_text.h"
#include "veltrane/journal/journal.h"

namespace {

// Judges what a fuzz step did, or what the whole run left, by the rules a module must keep. Each
// check looks at the values it is given or at the journal, and passes the first breach it finds to
// Broke, which fills in the fault and returns true; when it returns false, the fault is untouched.
// Because a check stops at its first finding, the order of its tests decides which rule a failure
// is reported under. Checks that use the journal need it to hold the records of the step being
// judged.
bool Broke(FuzzFault& fault, const char* rule, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
// Returns true so that a check can end with `return Broke(...)`. `rule` is kept as a pointer and
// so must outlive the fault, as the literals passed here do; the observed text is formatted into
// the fault's own room.
bool Broke(FuzzFault& fault, const char* rule, const char* format, ...) {
  fault.rule = rule;
  va_list arguments;
  va_start(arguments, format);
  FormatTextV(fault.observed, sizeof fault.observed, format, arguments);
  va_end(arguments);
  return true;
}

}  // namespace

bool BrokeInitDll(const Ozm_Channel* made, bool afterStarved, FuzzFault& fault) {
  const int failed = FailedLookups(), messages = ModuleMessages();
  if (!made) {
    return Broke(
        fault, "init-dll", "%s",
        afterStarved ? "InitDLL gave null once its heap had memory again" : "InitDLL gave null");
  }
  // Each failed lookup allows one message: two messages for one failed lookup break the rule, none
  // for one does not.
  if (messages > failed) {
    return Broke(fault, "no-service", "%d message%s for %d failed lookup%s", messages,
                 messages == 1 ? "" : "s", failed, failed == 1 ? "" : "s");
  }
  return false;
}

bool BrokeCopies(const char* what, Ozm_Channel* made, const GUID& typeGuid,
                 const ChannelLikeness& source, FuzzFault& fault) {
  CopyFault copy;
  if (!BreaksCopyRule(what, made, typeGuid, source, copy)) return false;
  return Broke(fault, "copies", "%s", copy.observed);
}

bool BrokePass(const PassSeen& pass, FuzzFault& fault) {
  const char* wrong = nullptr;
  // A journal record's index, negative for none. The tests below share it, each setting it anew
  // before reading it.
  int clear = -1;
  const int clears = CountJournalRecords(JournaledCall::Clear);
  if (pass.allocations > 0) {
    return Broke(fault, "pass-allocates-nothing", "%lu heap allocations in a pass",
                 static_cast<unsigned long>(pass.allocations));
  }
  if (pass.blockingCall)
    return Broke(fault, "pass-real-time", "a pass called %s", pass.blockingCall);
  // The journal is searched only when the device is away; with a device, a Clear is judged by the
  // tests that follow.
  if (!pass.deviceAvailable && (clear = FindJournalRecord(JournaledCall::Clear)) >= 0) {
    return Broke(fault, "pass-no-device", "a Clear without a device: %s", JournalLine(clear));
  }
  if ((clear = ClearInRenderedFrame()) >= 0) {
    return Broke(fault, "pass-frame-rendered", "a Clear in a frame already rendered: %s",
                 JournalLine(clear));
  }
  // `wrong` is read only when a record was found, and says what is wrong with that record's
  // arguments.
  if ((clear = InvalidClear(pass.stencilBuffer, &wrong)) >= 0) {
    return Broke(fault, "clear-arguments", "%s, on a device %s a stencil buffer: %s", wrong,
                 pass.stencilBuffer ? "with" : "without", JournalLine(clear));
  }
  // Comes last, so a Clear that breaks a rule of its own is reported under that rule, and only
  // clears without other fault are counted against this one.
  if (clears > 1) return Broke(fault, "many-frames", "%d clears in one pass", clears);
  return false;
}

bool BrokeLoad(bool intact, bool loaded, bool accepted, FuzzFault& fault) {
  // A damaged save may be refused without breaking a rule; only an intact one has to load.
  if (!intact || loaded) return false;
  return Broke(fault, "save-load-fixed-point", "loading what was saved %s",
               accepted ? "returned false" : "was rejected by the host");
}

bool BrokeResave(bool intact, const char* failure, const FileBytes& again, const FileBytes& saved,
                 FuzzFault& fault) {
  // A channel that accepted a damaged file must still be able to save; the damage changes only the
  // rule's name.
  if (failure) {
    return Broke(fault, intact ? "save-load-fixed-point" : "damaged-files", "then saving it: %s",
                 failure);
  }
  // The sizes are compared first, so memcmp does not read past the shorter file. After a damaged
  // load the bytes are free to differ.
  if (intact && (again.size != saved.size || memcmp(again.bytes, saved.bytes, again.size) != 0)) {
    return Broke(fault, "save-load-fixed-point",
                 "saving what was loaded gave %lu bytes, saved %lu, not the same", again.size,
                 saved.size);
  }
  return false;
}

bool BrokeHostState(const HostState& before, const HostState& after, const char* seenWhen,
                    FuzzFault& fault) {
  char changed[192];
  if (!before.Differs(after, changed, sizeof changed)) return false;
  // `seenWhen` follows the change with nothing between them, so it has to bring its own leading
  // space.
  return Broke(fault, "leaves-host-state", "%s%s", changed, seenWhen);
}

bool BrokeDeclarations(const Ozm_List& dependencies, int declaredSlots, FuzzFault& fault) {
  // Record 0 is a valid finding, hence the test for >= 0 and not for nonzero.
  if (const int undeclared = UndeclaredLookup(dependencies); undeclared >= 0) {
    char type[GuidTextSize];
    FormatGuid(JournalRecordAt(undeclared).lookup.type, type);
    return Broke(fault, "dependencies-cover-lookups",
                 "a lookup of %s, which DoDependencyInit does not declare", type);
  }
  if (const int read = UndeclaredChildRead(declaredSlots); read >= 0) {
    return Broke(fault, "child-slots-cover-reads",
                 "a read of child slot %d, which is not declared (%s)",
                 JournalRecordAt(read).child.slot, JournalLine(read));
  }
  return false;
}

bool BrokeFreesOnDelete(long heapBefore, long heapAfter, unsigned long allocationsBefore,
                        FuzzFault& fault) {
  // A negative `heapBefore` turns the rule off, and a heap that ended level or smaller keeps it.
  if (heapBefore < 0 || heapAfter <= heapBefore) return false;
  // The module's blocks, told by their size and the call they were taken during, where the watch
  // followed them.
  char blocks[160];
  if (const int kept = LiveBlocksSince(allocationsBefore, blocks, sizeof blocks)) {
    return Broke(fault, "frees-on-delete",
                 "%d heap block%s not given back once every instance was deleted: %s", kept,
                 kept == 1 ? "" : "s", blocks);
  }
  // The heap grew but no block was listed, so only the difference can be told: 1000 bytes before
  // and 1064 after give 64.
  return Broke(fault, "frees-on-delete",
               "%ld bytes of the heap not given back once every instance was deleted",
               heapAfter - heapBefore);
}
