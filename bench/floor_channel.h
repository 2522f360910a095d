// The floor of a clear pass: the least code that makes the same eleven calls as the module's pass
// with the same colour arithmetic and flags. Builds for every target.
#pragma once

#include "host/direct_graphics.h"
#include "host/ozm_channel.h"

class FloorChannel : public Ozm_Channel {
 public:
  explicit FloorChannel(DirectGraphics* graphics);

  // GetDevice, CheckRenderCount, three GetChild and GetValue, HasStencilBuffer, GetDevice, Clear,
  // with the colour and flags worked out as the module does, and nothing else.
  void FullPass();
  // The same eleven calls, their results unused.
  void CallsAlone();

 private:
  DirectGraphics* graphics;
  bool clearColor = true;
  bool clearDepth = true;
  bool clearStencil = true;
};
