// The module's entry points, and its type record, which the host's constructor builds when the
// module is loaded.
#include <new>

#include "clear_screen.h"
#include "copy_text.h"

namespace {

ChannelType moduleType;

const int ModuleKindCode = 1;

}  // namespace

extern "C" CLEARSCREEN_API ChannelType* GetType() {
  CopyText(moduleType.name, ClearScreenName);
  moduleType.primaryGuid = ClearScreenTypeGuid;
  moduleType.secondaryGuid = ClearScreenTypeGuid;
  moduleType.kindCode = ModuleKindCode;
  return &moduleType;
}

// Null when the heap has no room: the non-throwing form may give null, so the constructor runs
// only on memory that was given. Deleting the channel frees it through the plain operator delete.
extern "C" CLEARSCREEN_API Ozm_Channel* InitDLL() {
  return new (std::nothrow) Wim_DX8_ClearScreen();
}
