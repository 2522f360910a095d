#include "standin_direct_graphics.h"

#include "engine_control.h"
#include "graphics_device.h"
#include "journal.h"

StandInDirectGraphics::StandInDirectGraphics(const GraphicsSettings& chosen)
    : settings(chosen),
      device(nullptr),
      error(),
      deviceAvailable(chosen.hasDevice),
      stencilAnswer(false) {
  JournalPause pause;
  SetChannelName("DirectGraphics");
  if (settings.hasDevice) device = CreateGraphicsDevice(settings, error, sizeof error);
  stencilAnswer = device ? DeviceHasStencilBuffer(device) : settings.hasStencilBuffer;
}

StandInDirectGraphics::~StandInDirectGraphics() {
  JournalPause pause;
  if (device) DestroyGraphicsDevice(device);
}

IDirect3DDevice9* StandInDirectGraphics::GetDevice() {
  IDirect3DDevice9* current = deviceAvailable && device ? Direct3DDeviceOf(device) : nullptr;
  JOURNAL("GetDevice() -> %s", current ? "device" : "null");
  return current;
}

bool StandInDirectGraphics::HasStencilBuffer() {
  JOURNAL("HasStencilBuffer() -> %s", stencilAnswer ? "true" : "false");
  return stencilAnswer;
}

void StandInDirectGraphics::SetDeviceAvailable(bool available) {
  deviceAvailable = available;
}
void StandInDirectGraphics::OverrideStencilAnswer(bool answer) {
  stencilAnswer = answer;
}
const char* StandInDirectGraphics::Error() const {
  return error;
}

bool StandInDirectGraphics::ReadRenderTarget(unsigned* pixels) {
  return device && ::ReadRenderTarget(device, pixels);
}
