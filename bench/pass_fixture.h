// The objects a clear pass runs on, for measuring it: the stand-in DirectGraphics with a device
// whose Clear only returns, three Value children, the module's channel, and its floor.
#pragma once

#include "bench/floor_channel.h"
#include "host/direct_graphics.h"
#include "host/ozm_channel.h"
#include "veltrane/engine/standin_value.h"
#include "veltrane/graphics/standin_direct_graphics.h"

class PassFixture {
 public:
  PassFixture();
  ~PassFixture();
  PassFixture(const PassFixture&) = delete;
  PassFixture& operator=(const PassFixture&) = delete;

  Ozm_Channel* NewModuleChannel();  // owned by the fixture

  StandInDirectGraphics graphics;
  StandInValue red{1.0f}, green{0.5f}, blue{0.0f};
  Ozm_Channel* module = nullptr;
  FloorChannel floor{&graphics};

 private:
  Ozm_Channel* extra[4] = {};
  int extraCount = 0;
};
