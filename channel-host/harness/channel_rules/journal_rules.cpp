// Rules a module's host calls must keep, read from the host's journal records.
#include "channel-host/harness/channel_rules/journal_rules.h"

#include "host/d3d9_device.h"
#include "veltrane/engine/ozm_list.h"
#include "veltrane/journal/journal.h"

int FailedLookups() {
  int failed = 0;
  for (int i = 0; i < JournalRecordCount(); ++i) {
    const JournalRecord& record = JournalRecordAt(i);
    failed += record.call == JournaledCall::GetSharedChannel && !record.lookup.found.channel;
  }
  return failed;
}

int UndeclaredLookup(const Ozm_List& dependencies) {
  for (int i = 0; i < JournalRecordCount(); ++i) {
    const JournalRecord& record = JournalRecordAt(i);
    if (record.call != JournaledCall::GetSharedChannel) continue;
    bool declared = false;
    for (int d = 0; d < dependencies.Count() && !declared; ++d) {
      declared = SameGuid(dependencies.At(d), record.lookup.type);
    }
    if (!declared) return i;
  }
  return -1;
}

int UndeclaredChildRead(int declared) {
  for (int i = 0; i < JournalRecordCount(); ++i) {
    const JournalRecord& record = JournalRecordAt(i);
    if (record.call != JournaledCall::GetChild) continue;
    if (record.child.slot < 0 || record.child.slot >= declared) return i;
  }
  return -1;
}

const char* ClearFault(const JournalClear& clear, bool stencilAllowed) {
  if ((clear.rectCount == 0) != !clear.rects) {
    return clear.rectCount == 0 ? "a rectangle list with a count of 0"
                                : "a rectangle count with no list";
  }
  const unsigned known = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
  if (clear.flags & ~known) return "flags the device does not know";
  if ((clear.flags & D3DCLEAR_STENCIL) && !stencilAllowed)
    return "STENCIL where HasStencilBuffer said false";
  if (clear.result != D3D_OK) return "a call the device refused";
  return nullptr;
}

int InvalidClear(bool stencilAllowed, const char** fault) {
  for (int i = 0; i < JournalRecordCount(); ++i) {
    const JournalRecord& record = JournalRecordAt(i);
    if (record.call != JournaledCall::Clear) continue;
    *fault = ClearFault(record.clear, stencilAllowed);
    if (*fault) return i;
  }
  return -1;
}

int ClearInRenderedFrame() {
  bool mayRender = false;
  for (int i = 0; i < JournalRecordCount(); ++i) {
    const JournalRecord& record = JournalRecordAt(i);
    if (record.call == JournaledCall::CheckRenderCount) mayRender = record.answer;
    if (record.call == JournaledCall::Clear && !mayRender) return i;
  }
  return -1;
}

int ModuleMessages() {
  return CountJournalRecords(JournaledCall::ShowDebugMessage);
}

bool DeviceGiven() {
  for (int i = 0; i < JournalRecordCount(); ++i) {
    const JournalRecord& record = JournalRecordAt(i);
    if (record.call == JournaledCall::GetDevice && record.answer) return true;
  }
  return false;
}

bool Destroyed(const Ozm_Channel* channel) {
  for (int i = 0; i < JournalRecordCount(); ++i) {
    const JournalRecord& record = JournalRecordAt(i);
    if (record.call == JournaledCall::ChannelDestructor && record.channel.channel == channel) {
      return true;
    }
  }
  return false;
}
