// For the native tests and the Windows module-test alike: a graphics service whose device is
// there for the pass's guard and gone when the pass asks again.
#pragma once

#include "host/direct_graphics.h"

class VanishingDeviceGraphics : public DirectGraphics {
 public:
  explicit VanishingDeviceGraphics(IDirect3DDevice9* device) : device(device) {}
  IDirect3DDevice9* GetDevice() override { return calls++ == 0 ? device : nullptr; }
  bool HasStencilBuffer() override { return true; }
  IDirect3DDevice9* device;
  int calls = 0;
};
