// The native software device: colour, depth and stencil buffers that Clear really clears, with
// the platform's rules for flags the buffers cannot take.
#pragma once

#include "host/d3d9_device.h"
#include "host/export.h"
#include "veltrane/graphics/graphics_settings.h"

class VELTRANE_API GraphicsDevice : public IDirect3DDevice9 {
 public:
  // Before any clear the buffers hold colour 0, depth 0 and stencil 0xff, so that a clear shows
  // in each of them.
  explicit GraphicsDevice(const GraphicsSettings& settings);
  virtual ~GraphicsDevice();
  GraphicsDevice(const GraphicsDevice&) = delete;
  GraphicsDevice& operator=(const GraphicsDevice&) = delete;

  HRESULT Clear(DWORD rectCount, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                DWORD stencil) override;

  bool Allocated() const { return colors && depths; }
  int Width() const { return width; }
  int Height() const { return height; }
  bool HasStencilBuffer() const { return stencils != nullptr; }
  D3DCOLOR ColorAt(int x, int y) const { return colors[y * width + x]; }
  float DepthAt(int x, int y) const { return depths[y * width + x]; }
  unsigned char StencilAt(int x, int y) const { return stencils[y * width + x]; }
  // Does nothing on Clear but journal it, for measuring what calls it.
  void SetClearsBuffers(bool clears) { clearsBuffers = clears; }
  // Replaced by another: its clears still work, and are journaled as on a retired device.
  void Retire() { retired = true; }

 private:
  void ClearArea(int x1, int y1, int x2, int y2, DWORD flags, D3DCOLOR color, float z,
                 unsigned char stencil);

  int width;
  int height;
  D3DCOLOR* colors;
  float* depths;
  unsigned char* stencils;
  bool clearsBuffers;
  bool retired;
};
