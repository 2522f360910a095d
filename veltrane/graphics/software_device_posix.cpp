// POSIX: the software device, whose Clear really clears its colour, depth and stencil buffers.
#include <stdio.h>
#include <stdlib.h>

#include "veltrane/graphics/device_journal.h"
#include "veltrane/graphics/graphics_device.h"
#include "veltrane/graphics/software_device.h"
#include "veltrane/graphics/standin_direct_graphics.h"

// A failed allocation leaves its pointer null and is not reported here. CreateGraphicsDevice
// checks for that before anyone uses the device.
GraphicsDevice::GraphicsDevice(const GraphicsSettings& settings)
    : width(settings.width), height(settings.height), clearsBuffers(true), retired(false) {
  // Both sides are widened before the multiplication, so the product is not limited to the range
  // of int.
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  colors = static_cast<D3DCOLOR*>(calloc(pixels, sizeof(D3DCOLOR)));
  depths = static_cast<float*>(calloc(pixels, sizeof(float)));
  // A null `stencils` is also how the device knows that it has no stencil buffer: HasStencilBuffer
  // and Clear both test it.
  stencils = settings.hasStencilBuffer ? static_cast<unsigned char*>(malloc(pixels)) : nullptr;
  for (size_t i = 0; stencils && i < pixels; ++i) stencils[i] = 0xff;
}

GraphicsDevice::~GraphicsDevice() {
  free(colors);
  free(depths);
  free(stencils);
}

HRESULT GraphicsDevice::Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color,
                              float z, DWORD stencil) {
  // As on the platform, a flag for a buffer the device lacks fails the call and clears nothing.
  const bool valid = (!(flags & D3DCLEAR_STENCIL) || stencils) && (rectCount == 0 || rects);
  const HRESULT result = valid ? D3D_OK : D3DERR_INVALIDCALL;
  // Journaled before the early return, so a refused clear is recorded with its error, and one with
  // buffer clearing switched off is recorded too.
  JournalDeviceClear(rectCount, rects, flags, color, z, stencil, result, retired);
  if (!valid || !clearsBuffers) return result;
  // The buffer has one byte per pixel, so only the low eight bits are stored: 0x1ff is written as
  // 0xff. The journal has the full value.
  const unsigned char stencilByte = static_cast<unsigned char>(stencil);
  // No rectangles means the whole device; the loop below then runs zero times.
  if (rectCount == 0) {
    ClearArea(0, 0, width, height, flags, color, z, stencilByte);
  }
  for (DWORD i = 0; i < rectCount; ++i) {
    ClearArea(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2, flags, color, z, stencilByte);
  }
  return result;
}

// Clips the rectangle to the device, right and bottom edges exclusive. On a 64x64 device, (-5, 10)
// to (10, 100) becomes columns 0 to 9 and rows 10 to 63. A rectangle that is reversed or wholly
// outside leaves a loop with nothing to do.
void GraphicsDevice::ClearArea(int x1, int y1, int x2, int y2, DWORD flags, D3DCOLOR color, float z,
                               unsigned char stencil) {
  x1 = x1 < 0 ? 0 : x1;
  y1 = y1 < 0 ? 0 : y1;
  x2 = x2 > width ? width : x2;
  y2 = y2 > height ? height : y2;
  for (int y = y1; y < y2; ++y) {
    for (int x = x1; x < x2; ++x) {
      const int i = y * width + x;
      if (flags & D3DCLEAR_TARGET) colors[i] = color;
      if (flags & D3DCLEAR_ZBUFFER) depths[i] = z;
      // `stencils` is not null here, because Clear refuses this flag when there is no stencil
      // buffer.
      if (flags & D3DCLEAR_STENCIL) stencils[i] = stencil;
    }
  }
}

GraphicsDevice* CreateGraphicsDevice(const GraphicsSettings& settings, char* error,
                                     size_t errorSize) {
  // Checked before construction, where a negative side would turn into a huge size_t.
  if (settings.width <= 0 || settings.height <= 0) {
    snprintf(error, errorSize, "the device size %dx%d is not positive", settings.width,
             settings.height);
    return nullptr;
  }
  GraphicsDevice* device = new GraphicsDevice(settings);
  // A stencil buffer that could not be allocated looks just like one not asked for, so the
  // settings are compared with what the device got.
  if (!device->Allocated() || (settings.hasStencilBuffer && !device->HasStencilBuffer())) {
    snprintf(error, errorSize, "no memory for a %dx%d device", settings.width, settings.height);
    delete device;
    return nullptr;
  }
  return device;
}

void KeepDevicesForReuse(bool) {}

void DestroyGraphicsDevice(GraphicsDevice* device) {
  delete device;
}

IDirect3DDevice9* Direct3DDeviceOf(GraphicsDevice* device) {
  return device;
}

// Writes row by row without gaps, so `pixels` needs room for width times height values.
bool ReadRenderTarget(GraphicsDevice* device, unsigned* pixels) {
  for (int y = 0; y < device->Height(); ++y) {
    for (int x = 0; x < device->Width(); ++x) {
      pixels[y * device->Width() + x] = device->ColorAt(x, y);
    }
  }
  return true;
}

void RetireGraphicsDevice(GraphicsDevice* device) {
  device->Retire();
}

bool DeviceHasStencilBuffer(GraphicsDevice* device) {
  return device->HasStencilBuffer();
}
