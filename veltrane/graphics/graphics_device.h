// The platform's device behind the stand-in DirectGraphics: a software device natively, a real
// Direct3D 9 device on Windows.
#pragma once

#include <stddef.h>

#include "host/d3d9_device.h"
#include "host/export.h"
#include "veltrane/graphics/graphics_settings.h"

class GraphicsDevice;

// Null, with the reason in `error`, when the device cannot be made.
GraphicsDevice* CreateGraphicsDevice(const GraphicsSettings& settings, char* error,
                                     size_t errorSize);
void DestroyGraphicsDevice(GraphicsDevice* device);
// What channels are handed and clear. While the journal records, every Clear on it goes to the
// journal; while it does not, the device costs nothing over the platform's.
IDirect3DDevice9* Direct3DDeviceOf(GraphicsDevice* device);
bool ReadRenderTarget(GraphicsDevice* device, unsigned* pixels);
#if defined(_WIN32)
// The device itself, for host programs that draw on it or read it back.
VELTRANE_API IDirect3DDevice9* RealDeviceOf(GraphicsDevice* device);
#endif
// Marks the device as one the host has replaced by another.
void RetireGraphicsDevice(GraphicsDevice* device);
// What the device's own buffers say: whether there is a stencil buffer to clear.
bool DeviceHasStencilBuffer(GraphicsDevice* device);
