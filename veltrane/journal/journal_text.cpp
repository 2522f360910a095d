// A journal record as its text line, the same on every platform.
#include "veltrane/journal/journal_text.h"

#include <string.h>

#include "host/d3d9_device.h"
#include "veltrane/base/format_text.h"

namespace {

const char* Answer(bool answer) {
  return answer ? "true" : "false";
}

// "TARGET|ZBUFFER|STENCIL", "0" for none, with any unknown bits in hexadecimal.
void FormatClearFlags(unsigned flags, char* room, size_t size) {
  static const struct {
    unsigned bit;
    const char* name;
  } names[] = {
      {D3DCLEAR_TARGET, "TARGET"}, {D3DCLEAR_ZBUFFER, "ZBUFFER"}, {D3DCLEAR_STENCIL, "STENCIL"}};
  room[0] = '\0';
  // Starts with all the bits and loses each one that gets a name, so what remains has none. For
  // 0x13 the names take 1 and 2, 0x10 is left, and the text is "TARGET|ZBUFFER|0x10".
  unsigned unknown = flags;
  for (const auto& flag : names) {
    if (!(flags & flag.bit)) continue;
    // The separator goes in only after an earlier name, so the text never begins with one.
    if (room[0]) strcat(room, "|");
    strcat(room, flag.name);
    unknown &= ~flag.bit;
  }
  // Measured after the names are in, so the unknown bits are appended behind them and the size
  // passed on is the room still free.
  const size_t used = strlen(room);
  if (unknown) {
    FormatText(room + used, size - used, "%s0x%x", used ? "|" : "", unknown);
  } else if (!used) {
    strcpy(room, "0");
  }
}

// A clear of the whole target and depth buffer to opaque black reads "Clear(0, null,
// TARGET|ZBUFFER, 0xff000000, 1, 0) -> D3D_OK".
void FormatClear(const JournalClear& clear, bool retired, char* room, size_t size) {
  // The longest text is the three names, 22 characters, and "|0xfffffff8", 11 more; with the
  // terminator that is 34 bytes.
  char flags[48];
  FormatClearFlags(clear.flags, flags, sizeof flags);
  FormatText(room, size, "%sClear(%u, %s, %s, 0x%08x, %g, %u) -> %s",
             retired ? "RetiredDevice::" : "", clear.rectCount, clear.rects ? "rects" : "null",
             flags, clear.color, static_cast<double>(clear.z), clear.stencil,
             clear.result == D3D_OK ? "D3D_OK" : "D3DERR_INVALIDCALL");
}

// The first bytes saved, "01 02 .." when there were more than the record keeps.
void FormatSavedBytes(const JournalData& data, char* room, size_t size) {
  // Must be a valid empty string first, since each step below appends at strlen(room). It is also
  // the result when no bytes were saved.
  room[0] = '\0';
  // Stops at the end of the saved data or of the kept bytes, whichever comes first. Three bytes 1,
  // 10 and 255 give "01 0a ff"; ten bytes give the first eight pairs and then " ..".
  for (unsigned long i = 0; i < data.size && i < sizeof data.first; ++i) {
    FormatText(room + strlen(room), size - strlen(room), "%s%02x", i ? " " : "", data.first[i]);
  }
  if (data.size > sizeof data.first) strcat(room, " ..");
}

}  // namespace

// Each case must read only the union member that journal_record.h assigns to its call, because the
// others share the same storage. A new call needs a case here as well as its enumerator; without
// one its line is the fallback at the end.
void FormatJournalRecord(const JournalRecord& record, char* room, size_t size) {
  // Shared by the cases that show a type; each fills it with FormatGuid just before use.
  char guid[GuidTextSize];
  switch (record.call) {
    case JournaledCall::ChannelType:
      FormatText(room, size, "ChannelType()");
      return;
    case JournaledCall::ChannelConstructor:
      FormatText(room, size, "Ozm_Channel()");
      return;
    case JournaledCall::ChannelCopyConstructor:
      // The label was copied when the call was journaled, so the line can be made even after the
      // channel itself is gone.
      FormatText(room, size, "Ozm_Channel(const Ozm_Channel& %s)", record.channel.label);
      return;
    case JournaledCall::ChannelAssignment:
      FormatText(room, size, "Ozm_Channel::operator=(%s)", record.channel.label);
      return;
    case JournaledCall::ChannelDestructor:
      FormatText(room, size, "~Ozm_Channel() %s", record.channel.label);
      return;
    case JournaledCall::CallChannel:
      FormatText(room, size, "Ozm_Channel::CallChannel()");
      return;
    case JournaledCall::OneTimeInitialize:
      FormatText(room, size, "OneTimeInitialize()");
      return;
    case JournaledCall::DoEvent:
      FormatText(room, size, "DoEvent(%d, %lu)", record.event.event, record.event.parameter);
      return;
    case JournaledCall::GetChannelType:
      FormatText(room, size, "GetChannelType()");
      return;
    case JournaledCall::SaveChannel:
      // "saver" is a fixed word of the line, as are "loader", "group" and "info" below: the record
      // does not keep those arguments, only what the line shows as a value.
      FormatText(room, size, "Ozm_Channel::SaveChannel(saver) -> %s", Answer(record.answer));
      return;
    case JournaledCall::LoadChannel:
      FormatText(room, size, "Ozm_Channel::LoadChannel(loader, group) -> %s",
                 Answer(record.answer));
      return;
    case JournaledCall::SetChannelInterfaceType:
      FormatText(room, size, "SetChannelInterfaceType(%d)", record.number);
      return;
    case JournaledCall::GetChannelFromChannel:
      FormatText(room, size, "GetChannelFromChannel(%s, info)", record.channel.label);
      return;
    case JournaledCall::GetTimeStamp:
      FormatText(room, size, "GetTimeStamp()");
      return;
    case JournaledCall::SetTimeStamp:
      FormatText(room, size, "SetTimeStamp()");
      return;
    case JournaledCall::DoDependencyInit:
      FormatText(room, size, "Ozm_Channel::DoDependencyInit(list)");
      return;
    case JournaledCall::CheckIndexNrRemoval:
      FormatText(room, size, "CheckIndexNrRemoval(%d)", record.number);
      return;
    case JournaledCall::GetInternalChild:
      FormatText(room, size, "GetInternalChild(%d)", record.number);
      return;
    case JournaledCall::CheckPublicChannelInstanceRemoval:
      FormatText(room, size, "CheckPublicChannelInstanceRemoval(%s, %d)",
                 record.removal.channel.label, record.removal.index);
      return;
    case JournaledCall::AddMetaData:
      FormatText(room, size, "AddMetaData(saver)");
      return;
    case JournaledCall::SetChannelGroup:
      FormatText(room, size, "SetChannelGroup(group)");
      return;
    case JournaledCall::GetFeedbackClass:
      FormatText(room, size, "GetFeedbackClass()");
      return;
    case JournaledCall::SetContextRenderCountName:
      // The quotes make an empty text visible, as in SetContextRenderCountName("").
      FormatText(room, size, "SetContextRenderCountName(\"%s\")", record.text);
      return;
    case JournaledCall::GetContextRenderCountName:
      FormatText(room, size, "GetContextRenderCountName()");
      return;
    case JournaledCall::SetChannelName:
      FormatText(room, size, "SetChannelName(\"%s\")", record.text);
      return;
    case JournaledCall::SetChildCreationCount:
      FormatText(room, size, "SetChildCreationCount(%d)", record.number);
      return;
    // The braces give `sent` a scope of its own. Without them the later case labels would jump
    // past its initialization, which C++ does not allow.
    case JournaledCall::SetChildCreateType: {
      const JournalChildType& sent = record.childType;
      FormatGuid(sent.type, guid);
      FormatText(room, size,
                 "SetChildCreateType({name \"%s\", type %s, index %d, flag2 %d, label \"%s\"}, %d)",
                 sent.typeName, guid, sent.childIndex, sent.hostFlag2, sent.label, sent.slot);
      return;
    }
    case JournaledCall::GetChild:
      // The outer `child` is the union member for the whole read, slot included; the inner one is
      // the channel the host answered with.
      FormatText(room, size, "GetChild(%d) -> %s", record.child.slot, record.child.child.label);
      return;
    case JournaledCall::AddChannelGuidDepend:
      FormatGuid(record.dependency.type, guid);
      FormatText(room, size, "AddChannelGuidDepend(%s, %s)", guid,
                 record.dependency.list ? "list" : "null");
      return;
    case JournaledCall::CheckRenderCount:
      FormatText(room, size, "CheckRenderCount() -> %s", Answer(record.answer));
      return;
    case JournaledCall::SaveTag:
      // SaveTag and GotoTag share one struct but not all its fields: `result` belongs to this
      // call, `option` and `found` to GotoTag.
      FormatText(room, size, "SaveTag(\"%s\") -> %d", record.tag.tag, record.tag.result);
      return;
    case JournaledCall::SaveBlockSize:
      FormatText(room, size, "SaveBlockSize(%lu) -> %d", record.data.size, record.data.result);
      return;
    case JournaledCall::SaveDataToFile: {
      // Eight bytes take 16 digits and 7 spaces, " .." takes 3 more and the terminator 1, which
      // makes 27 of the 28 bytes here. The size follows `first`, so keeping more bytes per record
      // enlarges this room too.
      char shown[3 * sizeof record.data.first + 4];
      FormatSavedBytes(record.data, shown, sizeof shown);
      FormatText(room, size, "SaveDataToFile(%s, %lu) -> %d", shown, record.data.size,
                 record.data.result);
      return;
    }
    case JournaledCall::GotoTag:
      FormatText(room, size, "GotoTag(\"%s\", %d) -> %s", record.tag.tag, record.tag.option,
                 Answer(record.tag.found));
      return;
    case JournaledCall::CopyTagDataToPointer:
      // There are three outcomes. A copied byte is shown as two digits, 10 as "0a"; otherwise
      // `blockFound` tells a block with nothing in it from no block at all.
      if (record.copy.copied) {
        FormatText(room, size, "CopyTagDataToPointer(destination) <- %02x", record.copy.byte);
      } else {
        FormatText(room, size, "CopyTagDataToPointer(destination) <- nothing (%s)",
                   record.copy.blockFound ? "empty payload" : "no block found");
      }
      return;
    case JournaledCall::GetDevice:
      // Here `answer` means that a device was given, so it is shown as "device" or "null" and not
      // through Answer.
      FormatText(room, size, "GetDevice() -> %s", record.answer ? "device" : "null");
      return;
    case JournaledCall::HasStencilBuffer:
      FormatText(room, size, "HasStencilBuffer() -> %s", Answer(record.answer));
      return;
    case JournaledCall::GetValue:
      // %g keeps six significant digits, so 0.1234567 is shown as 0.123457; the record holds the
      // full double.
      FormatText(room, size, "GetValue() -> %g", record.value);
      return;
    case JournaledCall::GetSharedChannel:
      FormatGuid(record.lookup.type, guid);
      FormatText(room, size, "GetSharedChannel(%s, %d) -> %s", guid, record.lookup.option,
                 record.lookup.found.label);
      return;
    case JournaledCall::ShowDebugMessage:
      FormatText(room, size, "ShowDebugMessage(\"%s\")", record.text);
      return;
    // Both calls fill the same `clear` member; only the prefix of the line tells them apart.
    case JournaledCall::Clear:
    case JournaledCall::RetiredDeviceClear:
      FormatClear(record.clear, record.call == JournaledCall::RetiredDeviceClear, room, size);
      return;
  }
  // Reached only when `call` matches no case, since each case returns. With no default label, a
  // compiler that checks switches over enums can point out a missing one. The cast is needed
  // because an enum class does not turn into an int by itself.
  FormatText(room, size, "(a call the journal does not know: %d)", static_cast<int>(record.call));
}
