// The stand-in host's DirectGraphics service: a device of a chosen size, made, kept and replaced.
#include "veltrane/graphics/standin_direct_graphics.h"

#include "veltrane/base/format_text.h"
#include "veltrane/engine/engine_control.h"
#include "veltrane/graphics/graphics_device.h"
#include "veltrane/journal/journal.h"

StandInDirectGraphics::StandInDirectGraphics(const GraphicsSettings& chosen)
    : settings(chosen),
      device(nullptr),
      retired(nullptr),
      error(),
      deviceAvailable(chosen.hasDevice),
      stencilAnswer(false) {
  // Lasts to the end of the constructor, so nothing done while the service sets itself up is
  // recorded.
  JournalPause pause;
  SetChannelName("DirectGraphics");
  // The sides are tested first, so neither is above 8192 when they are multiplied. On Windows
  // 8192x8192 passes the side test but is refused for its 67108864 pixels, twice the limit there.
  const bool tooLarge = settings.width > MaxDeviceSide || settings.height > MaxDeviceSide ||
                        static_cast<long>(settings.width) * settings.height > MaxDevicePixels;
  if (settings.hasDevice && tooLarge) {
    FormatText(error, sizeof error, "a %dx%d device is larger than the %ld pixels this host makes",
               settings.width, settings.height, MaxDevicePixels);
  } else if (settings.hasDevice) {
    device = CreateGraphicsDevice(settings, error, sizeof error);
  }
  // With no device to ask, the answer is what the settings requested.
  stencilAnswer = device ? DeviceHasStencilBuffer(device) : settings.hasStencilBuffer;
}

StandInDirectGraphics::~StandInDirectGraphics() {
  JournalPause pause;
  if (device) DestroyGraphicsDevice(device);
  if (retired) DestroyGraphicsDevice(retired);
}

// The replacement is made first, so a failure leaves the current and retired devices as they were.
// Only one retired device is kept: after changes from A to B to C, B is retired and A is
// destroyed. The stencil answer is not recomputed, so an override survives the change.
bool StandInDirectGraphics::ChangeDevice() {
  JournalPause pause;
  GraphicsDevice* replacement = CreateGraphicsDevice(settings, error, sizeof error);
  if (!replacement) return false;
  if (retired) DestroyGraphicsDevice(retired);
  retired = device;
  if (retired) RetireGraphicsDevice(retired);
  device = replacement;
  return true;
}

// A device taken away by SetDeviceAvailable still exists; callers just get null until it is given
// back.
IDirect3DDevice9* StandInDirectGraphics::GetDevice() {
  IDirect3DDevice9* current = deviceAvailable && device ? Direct3DDeviceOf(device) : nullptr;
  JournalWithAnswer(JournaledCall::GetDevice, current != nullptr);
  return current;
}

bool StandInDirectGraphics::HasStencilBuffer() {
  JournalWithAnswer(JournaledCall::HasStencilBuffer, stencilAnswer);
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
  // The leading :: reaches the free function, which this method's own name would otherwise hide.
  return device && ::ReadRenderTarget(device, pixels);
}
