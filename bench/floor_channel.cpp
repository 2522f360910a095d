// The floor of a clear pass: the module's host calls and colour arithmetic, and nothing more.
#include "bench/floor_channel.h"

#include "clearscreen/color_component.h"
#include "host/value_channel.h"

// Children 0, 1 and 2 stand for red, green and blue; both passes read exactly these three.
FloorChannel::FloorChannel(DirectGraphics* service) : graphics(service) {
  SetChildCreationCount(3);
}

void FloorChannel::FullPass() {
  graphics->GetDevice();
  CheckRenderCount();
  // The casts are unchecked, so a Value must be connected at each index before the first pass.
  const unsigned char red = ColorComponent(static_cast<Value*>(GetChild(0))->GetValue());
  const unsigned char green = ColorComponent(static_cast<Value*>(GetChild(1))->GetValue());
  const unsigned char blue = ColorComponent(static_cast<Value*>(GetChild(2))->GetValue());
  // Components 255, 128 and 0 pack to 0xFF8000; the top byte stays zero.
  const D3DCOLOR color =
      static_cast<D3DCOLOR>(red) << 16 | static_cast<D3DCOLOR>(green) << 8 | blue;
  // Asked even when clearStencil is false, which keeps the number of calls the same whatever the
  // flags.
  const bool stencilMayBeCleared = graphics->HasStencilBuffer();
  DWORD flags = 0;
  if (clearColor) flags |= D3DCLEAR_TARGET;
  if (clearDepth) flags |= D3DCLEAR_ZBUFFER;
  if (clearStencil && stencilMayBeCleared) flags |= D3DCLEAR_STENCIL;
  graphics->GetDevice()->Clear(0, nullptr, flags, color, 1.0f, 0);
}

void FloorChannel::CallsAlone() {
  graphics->GetDevice();
  CheckRenderCount();
  static_cast<Value*>(GetChild(0))->GetValue();
  static_cast<Value*>(GetChild(1))->GetValue();
  static_cast<Value*>(GetChild(2))->GetValue();
  graphics->HasStencilBuffer();
  // Zero flags and colour stand in for the arithmetic that FullPass does.
  graphics->GetDevice()->Clear(0, nullptr, 0, 0, 1.0f, 0);
}
