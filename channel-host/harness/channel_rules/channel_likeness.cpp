// What a copy must keep of its source: name, declared child slots and every saved byte, compared.
#include "channel-host/harness/channel_rules/channel_likeness.h"

#include <string.h>

#include "veltrane/base/format_text.h"
#include "veltrane/base/shown_text.h"

namespace {

bool SameBytes(const FileBytes& a, const FileBytes& b) {
  return a.size == b.size && (a.size == 0 || memcmp(a.bytes, b.bytes, a.size) == 0);
}

// A text in a fixed room, to its end or the room's.
unsigned long TextLength(const char* text, size_t room) {
  const void* end = memchr(text, '\0', room);
  return static_cast<unsigned long>(end ? static_cast<const char*>(end) - text : room);
}

// The fields of a slot's record that the host reads, each to its end: the room after a text's
// end is the module's own and may hold anything.
void AppendSlot(const ChildCreation* record, int slot, FileBytes& slots) {
  const unsigned char declared = record != nullptr;
  slots.Append(&slot, sizeof slot);
  slots.Append(&declared, 1);
  if (!record) return;
  slots.Append(&record->childIndex, sizeof record->childIndex);
  slots.Append(&record->type.primaryGuid, sizeof record->type.primaryGuid);
  slots.Append(&record->type.secondaryGuid, sizeof record->type.secondaryGuid);
  slots.Append(record->type.name, TextLength(record->type.name, sizeof record->type.name));
  slots.Append(record->label, TextLength(record->label, sizeof record->label));
}

}  // namespace

void SeeChannel(Ozm_Channel* channel, const GUID& typeGuid, ChannelLikeness& seen) {
  FormatText(seen.name, sizeof seen.name, "%s", channel->GetChannelName());
  seen.slotCount = channel->GetChildCreationCount();
  for (int slot = 0; slot < seen.slotCount; ++slot) {
    AppendSlot(channel->GetChildCreateRecord(slot), slot, seen.slots);
  }
  char why[160];
  FileBytes saved;
  if (SaveToBytes(channel, typeGuid, saved, why, sizeof why)) {
    seen.saved.Append(saved.bytes, saved.size);
  }
}

bool LikenessDiffers(const ChannelLikeness& expected, const ChannelLikeness& made, char* what,
                     size_t whatSize) {
  char differs[64];
  if (strcmp(made.name, expected.name) != 0) {
    FormatText(what, whatSize, "has the name \"%s\", its source \"%s\"", ShownText(made.name).text,
               ShownText(expected.name).text);
  } else if (made.slotCount != expected.slotCount) {
    FormatText(what, whatSize, "has %d child slot%s, its source %d", made.slotCount,
               made.slotCount == 1 ? "" : "s", expected.slotCount);
  } else if (!SameBytes(made.slots, expected.slots)) {
    FormatText(what, whatSize, "declares its child slots otherwise than its source");
  } else if (SavedDifference(expected.saved, made.saved, differs, sizeof differs)) {
    FormatText(what, whatSize, "saves %s otherwise than its source", differs);
  } else {
    return false;
  }
  return true;
}

bool SavedDifference(const FileBytes& a, const FileBytes& b, char* what, size_t whatSize) {
  if (SameBytes(a, b)) return false;
  SavedBlock block, other;
  for (unsigned long offset = FirstSavedBlock(); ReadSavedBlock(a, offset, &block);
       offset = block.next) {
    if (!FindSavedBlock(b, block.tag, &other) || other.size != block.size ||
        memcmp(a.bytes + block.payload, b.bytes + other.payload, block.size) != 0) {
      FormatText(what, whatSize, "block \"%s\"", ShownText(block.tag).text);
      return true;
    }
  }
  FormatText(what, whatSize, "the saved bytes (%lu, then %lu)", a.size, b.size);
  return true;
}
