// Any bytes as a channel file: the loader checks them, then every channel in them is loaded into
// a ClearScreen channel. Nothing may read or write out of bounds, and a loaded channel stays
// usable.
#include <cstddef>
#include <cstdint>

#include "clearscreen/clear_screen.h"
#include "veltrane/engine/engine_control.h"
#include "veltrane/graphics/standin_direct_graphics.h"

namespace {
StandInDirectGraphics* graphics = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  GraphicsSettings settings;
  settings.width = 4;
  settings.height = 4;
  graphics = new StandInDirectGraphics(settings);
  ShareChannel(DirectGraphicsTypeGuid, graphics);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OzmFileLoader loader;
  if (!loader.ReadBytes(data, static_cast<unsigned long>(size), "input")) return 0;
  for (int channel = 0; channel < loader.ChannelCount(); ++channel) {
    loader.SelectChannel(channel);
    Wim_DX8_ClearScreen clearScreen;
    clearScreen.LoadChannel(loader, nullptr);
    BeginFrame();
    clearScreen.CallChannel();
    OzmFileSaver saver;
    saver.BeginChannel(ClearScreenTypeGuid);
    clearScreen.SaveChannel(saver);
  }
  return 0;
}
