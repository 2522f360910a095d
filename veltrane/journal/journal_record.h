// What the journal keeps of one call: a typed record, which rules read field by field and
// journal_text.h turns into its line.
#pragma once

#include "host/guid.h"
#include "veltrane/engine/guids.h"

class Ozm_Channel;

// The calls the journal keeps, each named as its line begins.
enum class JournaledCall : unsigned char {
  ChannelType,             // ChannelType()
  ChannelConstructor,      // Ozm_Channel()
  ChannelCopyConstructor,  // Ozm_Channel(const Ozm_Channel& source)
  ChannelAssignment,       // Ozm_Channel::operator=(source)
  ChannelDestructor,       // ~Ozm_Channel() channel
  CallChannel,             // the base's own Ozm_Channel::CallChannel()
  OneTimeInitialize,
  DoEvent,
  GetChannelType,
  SaveChannel,  // the base's own
  LoadChannel,  // the base's own
  SetChannelInterfaceType,
  GetChannelFromChannel,
  GetTimeStamp,
  SetTimeStamp,
  DoDependencyInit,  // the base's own
  CheckIndexNrRemoval,
  GetInternalChild,
  CheckPublicChannelInstanceRemoval,
  AddMetaData,
  SetChannelGroup,
  GetFeedbackClass,
  SetContextRenderCountName,
  GetContextRenderCountName,
  SetChannelName,
  SetChildCreationCount,
  SetChildCreateType,
  GetChild,
  AddChannelGuidDepend,
  CheckRenderCount,
  SaveTag,
  SaveBlockSize,
  SaveDataToFile,
  GotoTag,
  CopyTagDataToPointer,
  GetDevice,
  HasStencilBuffer,
  GetValue,
  GetSharedChannel,
  ShowDebugMessage,
  Clear,               // on the device the host gives
  RetiredDeviceClear,  // on a device the host has replaced: "RetiredDevice::Clear(...)"
};

// Room for a text a call passes (a message, a tag, a name): as much as its line can show.
inline constexpr int JournalTextRoom = 160;
// Room for a channel's label: the host keeps a name of up to 79 bytes.
inline constexpr int ChannelLabelRoom = 80;

// A channel a call names or answers: which one (compared, never followed) and its label as the
// line shows it, "null", "unnamed channel" or its name.
struct JournalChannel {
  const Ozm_Channel* channel;
  char label[ChannelLabelRoom];
};

struct JournalChannelRemoval {
  JournalChannel channel;
  int index;
};

// A child slot read, and the child the host gave.
struct JournalChildRead {
  int slot;
  JournalChannel child;
};

// A shared channel looked up by its type, and the channel found.
struct JournalLookup {
  GUID type;
  int option;
  JournalChannel found;
};

struct JournalEvent {
  int event;
  unsigned long parameter;
};

// A child creation record sent, as far as its line shows it, and the slot it was sent for.
struct JournalChildType {
  char typeName[80];
  GUID type;
  int childIndex;
  int hostFlag2;
  char label[102];
  int slot;
};

struct JournalDependency {
  GUID type;
  bool list;  // a list to add to was given
};

// SaveTag with its result; GotoTag with its option and whether it found the block.
struct JournalTag {
  char tag[JournalTextRoom];
  int option;
  bool found;
  int result;
};

// SaveBlockSize; SaveDataToFile, with the first of the bytes saved.
struct JournalData {
  unsigned long size;
  int result;
  unsigned char first[8];
};

// The byte CopyTagDataToPointer copied, or why none was.
struct JournalCopy {
  bool copied;
  bool blockFound;
  unsigned char byte;
};

struct JournalClear {
  unsigned rectCount;
  bool rects;  // a rectangle list was given
  unsigned flags;
  unsigned color;
  float z;
  unsigned stencil;
  long result;  // the device's HRESULT
};

// One call. `call` says which member of the union holds its arguments and answer.
struct JournalRecord {
  JournaledCall call;
  union {
    // ChannelCopyConstructor, ChannelAssignment (the source), ChannelDestructor,
    // GetChannelFromChannel.
    JournalChannel channel;
    JournalChannelRemoval removal;  // CheckPublicChannelInstanceRemoval
    JournalChildRead child;         // GetChild
    JournalLookup lookup;           // GetSharedChannel
    JournalEvent event;             // DoEvent
    // SaveChannel, LoadChannel, CheckRenderCount, HasStencilBuffer; GetDevice: a device given.
    bool answer;
    // The one number SetChannelInterfaceType, CheckIndexNrRemoval, GetInternalChild and
    // SetChildCreationCount take.
    int number;
    // SetContextRenderCountName, SetChannelName, ShowDebugMessage.
    char text[JournalTextRoom];
    JournalChildType childType;    // SetChildCreateType
    JournalDependency dependency;  // AddChannelGuidDepend
    JournalTag tag;                // SaveTag, GotoTag
    JournalData data;              // SaveBlockSize, SaveDataToFile
    JournalCopy copy;              // CopyTagDataToPointer
    double value;                  // GetValue
    JournalClear clear;            // Clear, RetiredDeviceClear
  };
};
