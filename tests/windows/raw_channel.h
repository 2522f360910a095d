// A channel as the host sees it: an object whose first word points at its table of virtual
// operations, each called by its entry number (entry 1 is the first slot).
#pragma once

#include "host/file_loader.h"
#include "host/file_saver.h"
#include "host/ozm_channel.h"

enum ClearFlag { ColorFlag = 0, DepthFlag = 1, StencilFlag = 2 };

class RawChannel {
 public:
  explicit RawChannel(Ozm_Channel* channel) : object(channel) {}

  Ozm_Channel* Channel() const { return object; }
  void CallChannel() { Entry<void(__thiscall*)(void*)>(2)(object); }
  bool SaveChannel(OzmFileSaver& saver) {
    return Entry<bool(__thiscall*)(void*, OzmFileSaver&)>(6)(object, saver);
  }
  bool LoadChannel(OzmFileLoader& loader) {
    return Entry<bool(__thiscall*)(void*, OzmFileLoader&, Ozm_ChannelGroup*)>(7)(object, loader,
                                                                                 nullptr);
  }
  void DoDependencyInit(Ozm_List* dependencies) {
    Entry<void(__thiscall*)(void*, Ozm_List*)>(12)(object, dependencies);
  }
  // Entries 21 to 26: the setter and getter of colour, then depth, then stencil.
  void SetFlag(ClearFlag flag, bool on) {
    Entry<void(__thiscall*)(void*, bool)>(21 + 2 * flag)(object, on);
  }
  bool GetFlag(ClearFlag flag) { return Entry<bool(__thiscall*)(void*)>(22 + 2 * flag)(object); }
  // Entry 1, the deleting destructor, asked to free the object.
  void Delete() {
    Entry<void*(__thiscall*)(void*, unsigned)>(1)(object, 1);
    object = nullptr;
  }

 private:
  template <typename Operation>
  Operation Entry(int number) const {
    void** table = *reinterpret_cast<void***>(object);
    return reinterpret_cast<Operation>(table[number - 1]);
  }

  Ozm_Channel* object;
};
