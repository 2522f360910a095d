// What a host program asks of the device the stand-in DirectGraphics makes.
#pragma once

#include "host/d3d9_device.h"

struct GraphicsSettings {
  int width = 64;
  int height = 64;
  bool hasStencilBuffer = true;
  bool hasDevice = true;
#if defined(_WIN32)
  D3DFORMAT backBufferFormat = D3DFMT_X8R8G8B8;
  // D3DFMT_UNKNOWN for none. Without a stencil buffer a stencil format becomes D3DFMT_D24X8.
  D3DFORMAT depthStencilFormat = D3DFMT_D24S8;
#endif
};
