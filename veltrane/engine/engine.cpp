// The stand-in host library's engine: the shared-channel registry, the frame count, debug messages.
#include <stdio.h>

#include "host/ozm_channel.h"
#include "veltrane/engine/engine_control.h"
#include "veltrane/journal/journal.h"

namespace {

const int SharedChannelCapacity = 16;

// One registry entry; the channel is only pointed to, and nothing here frees it.
struct SharedChannel {
  GUID typeGuid;
  Ozm_Channel* channel;
};

Engine engine;
SharedChannel sharedChannels[SharedChannelCapacity];
// Only entries below this count are live, which is why ResetEngine need not clear the array.
int sharedChannelCount = 0;
unsigned long renderCount = 0;
unsigned char channelTypeFill = 0;
DebugMessageReceiver debugMessageReceiver = nullptr;

SharedChannel* FindShared(const GUID& typeGuid) {
  for (int i = 0; i < sharedChannelCount; ++i) {
    if (SameGuid(sharedChannels[i].typeGuid, typeGuid)) return &sharedChannels[i];
  }
  return nullptr;
}

}  // namespace

// Null when no channel is shared under the type; the lookup is journaled either way.
Ozm_Channel* Engine::GetSharedChannel(GUID typeGuid, int option) {
  SharedChannel* shared = FindShared(typeGuid);
  Ozm_Channel* channel = shared ? shared->channel : nullptr;
  if (JournalRecord* record = JournalNew(JournaledCall::GetSharedChannel)) {
    record->lookup.type = typeGuid;
    record->lookup.option = option;
    JournalCopyChannel(record->lookup.found, channel, ChannelLabel(channel));
  }
  return channel;
}

void ShowDebugMessage::operator()(const char* text) {
  // Journaled before delivery, whether a receiver is set or the text goes to stderr.
  JournalWithText(JournaledCall::ShowDebugMessage, text);
  if (debugMessageReceiver) {
    debugMessageReceiver(text);
  } else {
    fprintf(stderr, "%s\n", text);
  }
}

void SetDebugMessageReceiver(DebugMessageReceiver receiver) {
  debugMessageReceiver = receiver;
}

Engine* HostEngine() {
  return &engine;
}

// Sharing a type again replaces its channel in place, so GUIDs stay unique and this works even
// when the registry is full. Only a 17th type is refused.
bool ShareChannel(GUID typeGuid, Ozm_Channel* channel) {
  SharedChannel* shared = FindShared(typeGuid);
  if (!shared) {
    if (sharedChannelCount == SharedChannelCapacity) return false;
    shared = &sharedChannels[sharedChannelCount++];
    shared->typeGuid = typeGuid;
  }
  shared->channel = channel;
  return true;
}

// The fill byte and the debug message receiver keep their values.
void ResetEngine() {
  sharedChannelCount = 0;
  renderCount = 0;
}

void BeginFrame() {
  ++renderCount;
}
unsigned long RenderCount() {
  return renderCount;
}

void SetChannelTypeFillByte(unsigned char fill) {
  channelTypeFill = fill;
}
unsigned char ChannelTypeFillByte() {
  return channelTypeFill;
}

// Never returns null for a channel that has a name or an empty one, so the result can go straight
// into a journal record.
const char* ChannelLabel(const Ozm_Channel* channel) {
  if (!channel) return "null";
  const char* name = channel->GetChannelName();
  return name[0] ? name : "unnamed channel";
}
