#include "known_settings.h"

#include "../clearscreen/clear_screen.h"
#include "../veltrane/guids.h"

namespace {

const KnownChannelType knownTypes[] = {
    {ClearScreenTypeGuid,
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
