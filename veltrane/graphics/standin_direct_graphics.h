// The host's graphics service: a device of a chosen size, with or without a stencil buffer.
// Natively the device is a software one that really clears its buffers; on Windows it is a real
// Direct3D 9 device.
#pragma once

#include "host/direct_graphics.h"
#include "host/export.h"
#include "veltrane/graphics/graphics_settings.h"

// The largest device the stand-in makes. A 32-bit process under Wine has room for the surfaces
// of an 8192x4096 device and its read-back copy; at 8000x8000 Wine's Direct3D 9 faults instead
// of failing, so the stand-in refuses such a device itself.
inline constexpr int MaxDeviceSide = 8192;
#if defined(_WIN32)
inline constexpr long MaxDevicePixels = 8192L * 4096L;
#else
inline constexpr long MaxDevicePixels = 8192L * 8192L;
#endif

class GraphicsDevice;

// Whether a device given back is kept, cleared, for the next of the same size and formats, for a
// host program that makes device after device (a fuzz run each): under Wine a device takes about
// a third of a second to make. Off until asked for, since a device kept alive makes the process's
// end slower there; natively, where a device costs next to nothing, nothing is kept.
VELTRANE_API void KeepDevicesForReuse(bool keep);

class VELTRANE_API StandInDirectGraphics : public DirectGraphics {
 public:
  // Creates the device; when that fails, Error() says why and there is no device.
  explicit StandInDirectGraphics(const GraphicsSettings& settings);
  ~StandInDirectGraphics() override;
  StandInDirectGraphics(const StandInDirectGraphics&) = delete;
  StandInDirectGraphics& operator=(const StandInDirectGraphics&) = delete;

  IDirect3DDevice9* GetDevice() override;
  bool HasStencilBuffer() override;

  // Host side.
  // Takes the device away or gives it back, as when the host loses and regains it.
  void SetDeviceAvailable(bool available);
  // Replaces the device by a new one of the same settings, as when the host recreates it; the
  // old one stays alive, retired, so that a channel still holding it reaches a device whose
  // clears the journal marks. False, with Error() saying why, when no new device can be made.
  bool ChangeDevice();
  // Makes HasStencilBuffer answer otherwise than the device's buffers would.
  void OverrideStencilAnswer(bool answer);
  const char* Error() const;
  // The render target as stored, a D3DCOLOR per pixel, row by row; false when there is none.
  bool ReadRenderTarget(unsigned* pixels);
  int Width() const { return settings.width; }
  int Height() const { return settings.height; }
  GraphicsDevice* Device() { return device; }

 private:
  GraphicsSettings settings;
  GraphicsDevice* device;
  GraphicsDevice* retired;
  char error[200];
  bool deviceAvailable;
  bool stencilAnswer;
};
