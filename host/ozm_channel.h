// The channel base class that every channel type derives from. The host creates channels,
// connects them through numbered child slots, calls them each frame and saves them in channel
// files.
#pragma once

#include "host/channel_records.h"
#include "host/engine.h"
#include "host/export.h"
#include "host/guid.h"

class OzmFileSaver;
class OzmFileLoader;
class Ozm_ChannelGroup;
class Ozm_List;
class ChildInfo;
class ChannelFeedback;
class ContextRenderCount;
struct ChannelState;

// Root of everything the host hands across a module boundary.
class DllInterface {};

class HOST_INTERFACE_CLASS Ozm_Channel : public DllInterface {
 public:
  // Points `engine` at the engine object; it is never null afterwards.
  HOST_INTERFACE Ozm_Channel();
  HOST_INTERFACE Ozm_Channel(const Ozm_Channel& source);
  HOST_INTERFACE Ozm_Channel& operator=(const Ozm_Channel& source);

  // The table of virtual operations every channel has, in the host's order.
  HOST_INTERFACE virtual ~Ozm_Channel();
  HOST_INTERFACE virtual void CallChannel();
  HOST_INTERFACE virtual void OneTimeInitialize();
  HOST_INTERFACE virtual void DoEvent(int event, unsigned long parameter);
  HOST_INTERFACE virtual ChannelType GetChannelType();
  HOST_INTERFACE virtual bool SaveChannel(OzmFileSaver& saver);
  HOST_INTERFACE virtual bool LoadChannel(OzmFileLoader& loader, Ozm_ChannelGroup* group);
  HOST_INTERFACE virtual void SetChannelInterfaceType(int interfaceType);
  HOST_INTERFACE virtual Ozm_Channel* GetChannelFromChannel(Ozm_Channel* channel, ChildInfo* info);
  HOST_INTERFACE virtual unsigned long GetTimeStamp();
  HOST_INTERFACE virtual void SetTimeStamp();
  HOST_INTERFACE virtual void DoDependencyInit(Ozm_List* dependencies);
  HOST_INTERFACE virtual void CheckIndexNrRemoval(int index);
  HOST_INTERFACE virtual Ozm_Channel* GetInternalChild(int index);
  HOST_INTERFACE virtual void CheckPublicChannelInstanceRemoval(Ozm_Channel* channel, int index);
  HOST_INTERFACE virtual void AddMetaData(OzmFileSaver& saver);
  HOST_INTERFACE virtual void SetChannelGroup(Ozm_ChannelGroup* group);
  HOST_INTERFACE virtual ChannelFeedback* GetFeedbackClass();
  HOST_INTERFACE virtual void SetContextRenderCountName(char* name);
  HOST_INTERFACE virtual ContextRenderCount* GetContextRenderCountName();

  // Called by a channel while it is being constructed.
  HOST_INTERFACE void SetChannelName(const char* name);
  HOST_INTERFACE void SetChildCreationCount(int count);
  HOST_INTERFACE void SetChildCreateType(ChildCreation record, int slot);

  // Called by a channel while it is being evaluated: the channel connected in a slot, or null.
  HOST_INTERFACE Ozm_Channel* GetChild(int slot);

  // Called from DoDependencyInit: declares that this channel needs a channel of the given type.
  HOST_INTERFACE void AddChannelGuidDepend(GUID typeGuid, Ozm_List* dependencies);

  // The stand-in's own, for the engine and host programs, never for channel modules.
  VELTRANE_API const char* GetChannelName() const;
  VELTRANE_API int GetChildCreationCount() const;
  // The record received for the slot, or null when none was declared.
  VELTRANE_API const ChildCreation* GetChildCreateRecord(int slot) const;
  // False when the slot is outside the declared count.
  VELTRANE_API bool ConnectChild(int slot, Ozm_Channel* child);

 protected:
  // True the first time the channel is evaluated in the engine's current frame, false after.
  HOST_INTERFACE bool CheckRenderCount();

  Engine* engine;

 private:
  ChannelState* state;
};

// The size of the Ozm_Channel part is the host library's: every channel's own fields sit behind
// it, at offsets the module's code fixes when it is compiled. Here it is three pointers (the
// table of virtual operations, `engine`, the host's state), 12 bytes on the 32-bit Windows
// target. A module built against the real host's declaration of Ozm_Channel must find the same
// size, or the host library and the module disagree about where the module's fields are.
static_assert(sizeof(Ozm_Channel) == 3 * sizeof(void*), "the host library's Ozm_Channel size");
