// The module's entry points, and its type record, which the host's constructor builds when the
// module is loaded.
#include "clear_screen.h"
#include "copy_text.h"

#if defined(_WIN32)
#include "../winrt/placement_new.h"
#else
#include <new>
#endif

namespace {

ChannelType moduleType;

const int ModuleKindCode = 1;

// The object memory of one channel, or null. Deleting the channel frees it through the matching
// operator delete.
void* AllocateChannel() {
#if defined(_WIN32)
  return ::operator new(sizeof(Wim_DX8_ClearScreen));  // this module's runtime gives null when out
#else
  return ::operator new(sizeof(Wim_DX8_ClearScreen), std::nothrow);
#endif
}

}  // namespace

extern "C" CLEARSCREEN_API ChannelType* GetType() {
  CopyText(moduleType.name, ClearScreenName);
  moduleType.primaryGuid = ClearScreenTypeGuid;
  moduleType.secondaryGuid = ClearScreenTypeGuid;
  moduleType.kindCode = ModuleKindCode;
  return &moduleType;
}

extern "C" CLEARSCREEN_API Ozm_Channel* InitDLL() {
  void* memory = AllocateChannel();
  if (!memory) return nullptr;
  return ::new (memory) Wim_DX8_ClearScreen();
}
