// The module's entry points, and its type record, which the host's constructor builds when the
// module is loaded.
#include "host/module_entry.h"

#include <new>

#include "clearscreen/clear_screen.h"
#include "clearscreen/copy_text.h"

namespace {

ChannelType moduleType;

const int ModuleKindCode = 1;

}  // namespace

CHANNEL_MODULE_ENTRY ChannelType* CHANNEL_MODULE_CALL GetType() {
  CopyText(moduleType.name, ClearScreenName);
  moduleType.primaryGuid = ClearScreenTypeGuid;
  moduleType.secondaryGuid = ClearScreenTypeGuid;
  moduleType.kindCode = ModuleKindCode;
  return &moduleType;
}

// Null when the heap has no room: the non-throwing form may give null, so the constructor runs
// only on memory that was given. Deleting the channel frees it through the plain operator delete.
CHANNEL_MODULE_ENTRY Ozm_Channel* CHANNEL_MODULE_CALL InitDLL() {
  return new (std::nothrow) Wim_DX8_ClearScreen();
}
