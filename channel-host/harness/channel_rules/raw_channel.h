// A channel as the host sees it: an object whose first word points at its table of virtual
// operations, each called by its entry number. Entry 1 is the deleting destructor; in the MSVC
// ABI it is one slot, while the native Itanium ABI gives destructors two, which moves every later
// entry one slot on.
#pragma once

#include "channel-host/harness/channel_rules/host_call.h"
#include "host/file_loader.h"
#include "host/file_saver.h"
#include "host/ozm_channel.h"

#if defined(_WIN32)
#define MEMBER_CALL __thiscall
#else
#define MEMBER_CALL
#endif

class RawChannel {
 public:
  explicit RawChannel(Ozm_Channel* channel) : object(channel) {}

  Ozm_Channel* Channel() const { return object; }
  void CallChannel() {
    InPass call;
    Entry<void(MEMBER_CALL*)(void*)>(2)(object);
  }
  bool SaveChannel(OzmFileSaver& saver) {
    InHostCall call("SaveChannel");
    return Entry<bool(MEMBER_CALL*)(void*, OzmFileSaver&)>(6)(object, saver);
  }
  bool LoadChannel(OzmFileLoader& loader) {
    InHostCall call("LoadChannel");
    return Entry<bool(MEMBER_CALL*)(void*, OzmFileLoader&, Ozm_ChannelGroup*)>(7)(object, loader,
                                                                                  nullptr);
  }
  void DoDependencyInit(Ozm_List* dependencies) {
    InHostCall call("DoDependencyInit");
    Entry<void(MEMBER_CALL*)(void*, Ozm_List*)>(12)(object, dependencies);
  }
  // A setting's setter and getter at entries `setter` and `setter + 1`.
  void SetSetting(int setter, bool on) {
    Entry<void(MEMBER_CALL*)(void*, bool)>(setter)(object, on);
  }
  bool GetSetting(int setter) { return Entry<bool(MEMBER_CALL*)(void*)>(setter + 1)(object); }
  // Entry 1, the deleting destructor, asked to free the object.
  void Delete() {
    InHostCall call("the deleting destructor");
#if defined(_WIN32)
    Slot<void*(MEMBER_CALL*)(void*, unsigned)>(0)(object, 1);
#else
    Slot<void (*)(void*)>(1)(object);
#endif
    object = nullptr;
  }

 private:
  static const int DestructorSlots =
#if defined(_WIN32)
      1;
#else
      2;
#endif

  template <typename Operation>
  Operation Slot(int index) const {
    void** table = *reinterpret_cast<void***>(object);
    return reinterpret_cast<Operation>(table[index]);
  }
  template <typename Operation>
  Operation Entry(int number) const {
    return Slot<Operation>(number - 2 + DestructorSlots);
  }

  Ozm_Channel* object;
};
