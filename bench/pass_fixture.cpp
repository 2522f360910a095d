// The stand-in graphics, Value children, module channel and floor that a measured pass runs on.
#include "bench/pass_fixture.h"

#include <cstdlib>

#include "host/value_channel.h"
#include "veltrane/engine/engine_control.h"
#include "veltrane/graphics/software_device.h"
#include "veltrane/journal/journal.h"

extern "C" Ozm_Channel* InitDLL();

namespace {

GraphicsSettings SmallDevice() {
  GraphicsSettings settings;
  settings.width = 4;
  settings.height = 4;
  return settings;
}

// The index order must match the one the passes read: 0 red, 1 green, 2 blue.
void ConnectColor(Ozm_Channel* channel, Value* red, Value* green, Value* blue) {
  channel->ConnectChild(0, red);
  channel->ConnectChild(1, green);
  channel->ConnectChild(2, blue);
}

}  // namespace

PassFixture::PassFixture() : graphics(SmallDevice()) {
  graphics.Device()->SetClearsBuffers(false);
  // The service is shared before the module channel is made, because a channel constructed without
  // it stays on its early-return path.
  ShareChannel(DirectGraphicsTypeGuid, &graphics);
  JournalSetRecording(false);
  module = NewModuleChannel();
  ConnectColor(module, &red, &green, &blue);
  ConnectColor(&floor, &red, &green, &blue);
}

// Deletes every channel made here, including the one in module, while graphics and the Values they
// use still exist.
PassFixture::~PassFixture() {
  for (int i = 0; i < extraCount; ++i) delete extra[i];
  ShareChannel(DirectGraphicsTypeGuid, nullptr);
}

Ozm_Channel* PassFixture::NewModuleChannel() {
  // The constructor's own channel takes the first of the four slots, so a fourth later request
  // aborts.
  if (extraCount == static_cast<int>(sizeof extra / sizeof extra[0])) abort();
  Ozm_Channel* channel = InitDLL();
  extra[extraCount++] = channel;
  return channel;
}
