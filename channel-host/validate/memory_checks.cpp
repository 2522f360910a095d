// The check of memory the module reads before it writes it: the same calls run with fresh heap
// blocks filled otherwise, and what reaches the device and the saved file compared.
#include <string.h>

#include "channel-host/harness/heap/guarded_heap.h"
#include "channel-host/harness/module_file/channel_class.h"
#include "channel-host/validate/check_functions.h"
#include "channel-host/validate/check_helpers.h"
#include "channel-host/validate/new_channel.h"
#include "veltrane/base/format_text.h"
#include "veltrane/journal/journal.h"
#include "veltrane/journal/journal_text.h"

namespace {

// Two fills whose every bit differs, so that any bit read before it was written shows.
const unsigned char Fills[] = {DefaultFreshFill, static_cast<unsigned char>(~DefaultFreshFill)};
const int PassesEach = 2;
const int InstancesEach = 3;  // a new one, a copy of it, and one that loaded what it saved
const char* const InstanceNames[InstancesEach] = {"a new instance", "a copy",
                                                  "an instance that loaded what it saved"};

// What one instance showed the host: each pass's calls of the device, and its save.
struct InstanceShown {
  char passes[PassesEach][JournalLineSize];  // the first Clear, or ""
  FileBytes saved;
};

// The first Clear of the pass just run, as the journal tells it.
void KeepClear(char* room) {
  room[0] = '\0';
  const int clear = FindJournalRecord(JournaledCall::Clear);
  if (clear >= 0) FormatText(room, JournalLineSize, "%s", JournalLine(clear));
}

void Show(ValidationTarget& target, Ozm_Channel* channel, InstanceShown& shown) {
  ValueChildren children(channel);
  for (int pass = 0; pass < PassesEach; ++pass) {
    Pass(channel);
    KeepClear(shown.passes[pass]);
  }
  SaveOrEmpty(target, channel, shown.saved);
}

// Every instance's showing, with fresh blocks filled with `fill`.
void ShowAll(ValidationTarget& target, unsigned char fill, InstanceShown* shown) {
  SetFreshBlockFill(fill);
  RawChannel channel(NewChannel(target));
  Show(target, channel.Channel(), shown[0]);
  ChannelClass type;
  char why[160];
  if (FindChannelClass(target.path, target.module, type, why, sizeof why)) {
    RawChannel copy(CopyOf(type, channel.Channel()));
    if (copy.Channel()) {
      Show(target, copy.Channel(), shown[1]);
      copy.Delete();
    }
  }
  RawChannel loaded(NewChannel(target));
  bool accepted = false;
  if (shown[0].saved.size && LoadFromBytes(loaded.Channel(), shown[0].saved, &accepted)) {
    Show(target, loaded.Channel(), shown[2]);
  }
  loaded.Delete();
  channel.Delete();
  SetFreshBlockFill(DefaultFreshFill);
}

// Where two showings first differ, in words: "the pass of a copy: Clear(...) with fresh memory
// 0xcd, Clear(...) with 0x32"; false when they are the same.
bool Difference(const InstanceShown* first, const InstanceShown* second, char* room, size_t size) {
  for (int i = 0; i < InstancesEach; ++i) {
    for (int pass = 0; pass < PassesEach; ++pass) {
      if (strcmp(first[i].passes[pass], second[i].passes[pass]) == 0) continue;
      FormatText(room, size, "pass %d of %s: %s with fresh heap memory 0x%02x, %s with 0x%02x",
                 pass + 1, InstanceNames[i],
                 first[i].passes[pass][0] ? first[i].passes[pass] : "no Clear", Fills[0],
                 second[i].passes[pass][0] ? second[i].passes[pass] : "no Clear", Fills[1]);
      return true;
    }
    const FileBytes& a = first[i].saved;
    const FileBytes& b = second[i].saved;
    if (a.size == b.size && (!a.size || memcmp(a.bytes, b.bytes, a.size) == 0)) continue;
    unsigned long at = 0;
    while (at < a.size && at < b.size && a.bytes[at] == b.bytes[at]) ++at;
    FormatText(room, size,
               "saving %s: %lu bytes with fresh heap memory 0x%02x, %lu with 0x%02x, first "
               "differing at byte %lu",
               InstanceNames[i], a.size, Fills[0], b.size, Fills[1], at);
    return true;
  }
  return false;
}

}  // namespace

// The first fill twice: what differs between those is the module's own doing (a clock, a count
// of instances), not memory never written.
void CheckReadsWrittenMemory(ValidationTarget& target, CheckResult& result) {
  InstanceShown shown[3][InstancesEach];
  ShowAll(target, Fills[0], shown[0]);
  ShowAll(target, Fills[1], shown[1]);
  ShowAll(target, Fills[0], shown[2]);
  char observed[sizeof result.observed];
  if (Difference(shown[0], shown[2], observed, sizeof observed)) return;
  if (Difference(shown[0], shown[1], observed, sizeof observed)) {
    Fail(result, observed,
         "the same whatever fresh heap memory held: no byte read before it "
         "was written");
  }
}
