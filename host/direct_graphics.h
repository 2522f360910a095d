// The host's graphics service channel, shared under its type GUID.
#pragma once

#include "host/d3d9_device.h"
#include "host/guid.h"
#include "host/ozm_channel.h"

inline constexpr GUID DirectGraphicsTypeGuid = {
    0xE2D1C95B, 0x1B84, 0x4D94, {0xA3, 0x73, 0xBE, 0xBA, 0xBA, 0xDF, 0x7A, 0xEE}};

class DirectGraphics : public Ozm_Channel {
 public:
  // The current device, or null when there is none.
  virtual IDirect3DDevice9* GetDevice() = 0;
  // Whether the stencil buffer may be cleared.
  virtual bool HasStencilBuffer() = 0;
};
