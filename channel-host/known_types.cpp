#include "known_types.h"

#include "../clearscreen/clear_screen.h"
#include "../host/value_channel.h"

namespace {

const KnownChannelType knownTypes[] = {
    {ClearScreenTypeGuid,
     ClearScreenName,
     sizeof(Wim_DX8_ClearScreen),
#if defined(_WIN32)
     "??0Wim_DX8_ClearScreen@@QAE@ABV0@@Z",
     "??4Wim_DX8_ClearScreen@@QAEAAV0@ABV0@@Z",
#else
     "_ZN19Wim_DX8_ClearScreenC1ERKS_",
     "_ZN19Wim_DX8_ClearScreenaSERKS_",
#endif
     3,
     {{"clearColorBuffer", 21}, {"clearZBuffer", 23}, {"clearStencilBuffer", 25}}},
};

}  // namespace

const KnownChannelType* FindKnownChannelType(const GUID& typeGuid) {
  for (const KnownChannelType& type : knownTypes) {
    if (SameGuid(type.typeGuid, typeGuid)) return &type;
  }
  return nullptr;
}

const char* KnownTypeName(const GUID& typeGuid) {
  if (SameGuid(typeGuid, DirectGraphicsTypeGuid)) return "DirectGraphics";
  if (SameGuid(typeGuid, ValueTypeGuid)) return "Value";
  const KnownChannelType* known = FindKnownChannelType(typeGuid);
  return known ? known->name : nullptr;
}

bool HostProvidesType(const GUID& typeGuid) {
  return SameGuid(typeGuid, DirectGraphicsTypeGuid) || SameGuid(typeGuid, ValueTypeGuid);
}
