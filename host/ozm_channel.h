// The channel base class that every channel type derives from. The host creates channels,
// connects them through numbered child slots, calls them each frame and saves them in channel
// files.
#pragma once

#include "channel_records.h"
#include "engine.h"
#include "export.h"
#include "guid.h"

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

class VELTRANE_API Ozm_Channel : public DllInterface {
 public:
  // Points `engine` at the engine object; it is never null afterwards.
  Ozm_Channel();
  Ozm_Channel(const Ozm_Channel& source);
  Ozm_Channel& operator=(const Ozm_Channel& source);

  // The table of virtual operations every channel has, in the host's order.
  virtual ~Ozm_Channel();
  virtual void CallChannel();
  virtual void OneTimeInitialize();
  virtual void DoEvent(int event, unsigned long parameter);
  virtual ChannelType GetChannelType();
  virtual bool SaveChannel(OzmFileSaver& saver);
  virtual bool LoadChannel(OzmFileLoader& loader, Ozm_ChannelGroup* group);
  virtual void SetChannelInterfaceType(int interfaceType);
  virtual Ozm_Channel* GetChannelFromChannel(Ozm_Channel* channel, ChildInfo* info);
  virtual unsigned long GetTimeStamp();
  virtual void SetTimeStamp();
  virtual void DoDependencyInit(Ozm_List* dependencies);
  virtual void CheckIndexNrRemoval(int index);
  virtual Ozm_Channel* GetInternalChild(int index);
  virtual void CheckPublicChannelInstanceRemoval(Ozm_Channel* channel, int index);
  virtual void AddMetaData(OzmFileSaver& saver);
  virtual void SetChannelGroup(Ozm_ChannelGroup* group);
  virtual ChannelFeedback* GetFeedbackClass();
  virtual void SetContextRenderCountName(char* name);
  virtual ContextRenderCount* GetContextRenderCountName();

  // Called by a channel while it is being constructed.
  void SetChannelName(const char* name);
  void SetChildCreationCount(int count);
  void SetChildCreateType(ChildCreation record, int slot);

  // Called by a channel while it is being evaluated: the channel connected in a slot, or null.
  Ozm_Channel* GetChild(int slot);

  // Called from DoDependencyInit: declares that this channel needs a channel of the given type.
  void AddChannelGuidDepend(GUID typeGuid, Ozm_List* dependencies);

  // Host side: used by the engine and host programs, never by channel modules.
  const char* GetChannelName() const;
  int GetChildCreationCount() const;
  // The record received for the slot, or null when none was declared.
  const ChildCreation* GetChildCreateRecord(int slot) const;
  // False when the slot is outside the declared count.
  bool ConnectChild(int slot, Ozm_Channel* child);

 protected:
  // True the first time the channel is evaluated in the engine's current frame, false after.
  bool CheckRenderCount();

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
