// The Windows device: a real Direct3D 9 device on a hidden window, windowed, of the chosen size
// and formats. Channels are handed a journaling stand-in for it.
#include <d3d9.h>
#include <string.h>
#include <windows.h>

#include "veltrane/base/format_text.h"
#include "veltrane/graphics/graphics_device.h"
#include "veltrane/graphics/journaling_device.h"
#include "veltrane/graphics/standin_direct_graphics.h"
#include "veltrane/journal/journal.h"

class GraphicsDevice {
 public:
  HWND window = nullptr;
  IDirect3D9* direct3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  IDirect3DDevice9* journaling = nullptr;
  D3DFORMAT backBufferFormat = D3DFMT_UNKNOWN;
  // The format after CreateGraphicsDevice has adjusted it, not always the one asked for.
  D3DFORMAT depthStencilFormat = D3DFMT_UNKNOWN;
  int width = 0;
  int height = 0;
  bool handedOut = false;  // RealDeviceOf gave it to a host program, which may change any state
};

namespace {

const char WindowClassName[] = "VeltraneStandInDevice";

// Also guards Clear, which fails when asked to clear a stencil buffer that is not there.
bool HasStencilBits(D3DFORMAT format) {
  return format == D3DFMT_D24S8 || format == D3DFMT_D24X4S4 || format == D3DFMT_D15S1 ||
         format == D3DFMT_D24FS8;
}

HWND CreateHiddenWindow(int width, int height) {
  // A class name can be registered only once in a process; after a failure the flag stays false
  // and the next call tries again.
  static bool registered = false;
  if (!registered) {
    WNDCLASSA windowClass;
    memset(&windowClass, 0, sizeof windowClass);
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = WindowClassName;
    registered = RegisterClassA(&windowClass) != 0;
  }
  return CreateWindowExA(0, WindowClassName, "Veltrane", WS_OVERLAPPEDWINDOW, 0, 0, width, height,
                         nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

// Devices given back, kept for the next of the same size and formats once a host program asks
// for it: a window, a Direct3D object and a device take about a third of a second to make under
// Wine. Channels reach a device only through a journaling stand-in, which clears and does
// nothing else, so a kept device, cleared, is as a new one to them. One is kept for each of a few
// settings.
const int KeptDeviceRoom = 4;
// Each place owns its device until KeptDevice takes it out; null marks a free place.
GraphicsDevice* kept[KeptDeviceRoom] = {};
bool keeping = false;

// Undoes creation in reverse order, since each object was made from the one released after it. The
// null tests let it clean up a device that was only partly made.
void ReleaseGraphicsDevice(GraphicsDevice* graphics) {
  if (graphics->journaling) DeleteJournalingDevice(graphics->journaling);
  if (graphics->device) graphics->device->Release();
  if (graphics->direct3d) graphics->direct3d->Release();
  if (graphics->window) DestroyWindow(graphics->window);
  delete graphics;
}

bool SameSettings(const GraphicsDevice& one, const GraphicsDevice& other) {
  return one.width == other.width && one.height == other.height &&
         one.backBufferFormat == other.backBufferFormat &&
         one.depthStencilFormat == other.depthStencilFormat;
}

void Keep(GraphicsDevice* graphics) {
  int room = KeptDeviceRoom - 1;  // the last place, when every place holds another
  // Counting down leaves the lowest place that is free or has the same settings. With A, B, free,
  // free and a new C, `room` goes 3, then 2, and C lands in place 2; with four other settings it
  // stays 3.
  for (int i = KeptDeviceRoom - 1; i >= 0; --i) {
    if (!kept[i] || SameSettings(*kept[i], *graphics)) room = i;
  }
  if (kept[room]) ReleaseGraphicsDevice(kept[room]);
  kept[room] = graphics;
}

// Takes the device out of its place, so the caller owns it and no second caller can be given it.
GraphicsDevice* KeptDevice(const GraphicsDevice& wanted) {
  GraphicsDevice* found = nullptr;
  for (GraphicsDevice*& place : kept) {
    if (!place || !SameSettings(*place, wanted)) continue;
    found = place;
    place = nullptr;
    break;
  }
  if (!found) return nullptr;
  // Clear fails if told to clear a buffer the device lacks, so the flags follow the depth format.
  const DWORD buffers = D3DCLEAR_TARGET |
                        (found->depthStencilFormat != D3DFMT_UNKNOWN ? D3DCLEAR_ZBUFFER : 0) |
                        (HasStencilBits(found->depthStencilFormat) ? D3DCLEAR_STENCIL : 0);
  // Transparent black, the farthest depth and stencil 0.
  found->device->Clear(0, nullptr, buffers, 0, 1.0f, 0);
  found->journaling = NewJournalingDevice(found->device);
  if (found->journaling) return found;
  ReleaseGraphicsDevice(found);
  return nullptr;
}

}  // namespace

// Returns null with the reason in `error` on failure; otherwise the caller gives the device back
// through DestroyGraphicsDevice.
GraphicsDevice* CreateGraphicsDevice(const GraphicsSettings& settings, char* error,
                                     size_t errorSize) {
  GraphicsDevice* graphics = new GraphicsDevice;
  graphics->width = settings.width;
  graphics->height = settings.height;
  graphics->backBufferFormat = settings.backBufferFormat;
  graphics->depthStencilFormat = settings.depthStencilFormat;
  // Adjusted before KeptDevice compares formats: D24S8 asked for without a stencil becomes D24X8
  // and can match a kept D24X8 device.
  if (!settings.hasStencilBuffer && HasStencilBits(graphics->depthStencilFormat)) {
    graphics->depthStencilFormat = D3DFMT_D24X8;
  }
  if (GraphicsDevice* reused = KeptDevice(*graphics)) {
    // A plain delete is enough, as this object holds only settings so far.
    delete graphics;
    return reused;
  }

  graphics->window = CreateHiddenWindow(settings.width, settings.height);
  // Skipped without a window, so one null test covers both failures and `window` tells which
  // message fits.
  graphics->direct3d = graphics->window ? Direct3DCreate9(D3D_SDK_VERSION) : nullptr;
  if (!graphics->direct3d) {
    FormatText(error, errorSize,
               graphics->window ? "Direct3DCreate9 failed: is there a display and 32-bit GL?"
                                : "cannot create a window for the device");
    // There is no device yet, so this releases what was made even while devices are being kept.
    DestroyGraphicsDevice(graphics);
    return nullptr;
  }

  D3DPRESENT_PARAMETERS parameters;
  memset(&parameters, 0, sizeof parameters);
  parameters.Windowed = TRUE;
  parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
  parameters.BackBufferWidth = static_cast<UINT>(settings.width);
  parameters.BackBufferHeight = static_cast<UINT>(settings.height);
  parameters.BackBufferFormat = graphics->backBufferFormat;
  parameters.BackBufferCount = 1;
  parameters.hDeviceWindow = graphics->window;
  // D3DFMT_UNKNOWN stands for a device with no depth buffer.
  parameters.EnableAutoDepthStencil = graphics->depthStencilFormat != D3DFMT_UNKNOWN;
  parameters.AutoDepthStencilFormat = graphics->depthStencilFormat;
  const HRESULT created = graphics->direct3d->CreateDevice(
      D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, graphics->window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
      &parameters, &graphics->device);
  if (FAILED(created)) {
    FormatText(error, errorSize, "CreateDevice failed with 0x%08lx for a %dx%d device",
               static_cast<unsigned long>(created), settings.width, settings.height);
    DestroyGraphicsDevice(graphics);
    return nullptr;
  }
  graphics->journaling = NewJournalingDevice(graphics->device);
  if (!graphics->journaling) {
    FormatText(error, errorSize, "no memory for a device");
    DestroyGraphicsDevice(graphics);
    return nullptr;
  }
  return graphics;
}

// Affects later calls of DestroyGraphicsDevice only: turning it off does not release devices
// already kept.
void KeepDevicesForReuse(bool keep) {
  keeping = keep;
}

void DestroyGraphicsDevice(GraphicsDevice* graphics) {
  // A device is kept only if it was fully created and never handed out, because the clear in
  // KeptDevice would not undo other state a host program had set.
  if (!keeping || !graphics->device || graphics->handedOut) {
    ReleaseGraphicsDevice(graphics);
    return;
  }
  DeleteJournalingDevice(graphics->journaling);
  graphics->journaling = nullptr;
  Keep(graphics);
}

IDirect3DDevice9* Direct3DDeviceOf(GraphicsDevice* graphics) {
  return graphics->journaling;
}

void RetireGraphicsDevice(GraphicsDevice* graphics) {
  RetireJournalingDevice(graphics->journaling);
}

IDirect3DDevice9* RealDeviceOf(GraphicsDevice* graphics) {
  // Nothing sets this back, so from now on the device is bound to be released rather than reused.
  graphics->handedOut = true;
  return graphics->device;
}

bool DeviceHasStencilBuffer(GraphicsDevice* graphics) {
  return HasStencilBits(graphics->depthStencilFormat);
}

// Copies the render target into system memory, where it can be locked and read.
bool ReadRenderTarget(GraphicsDevice* graphics, unsigned* pixels) {
  IDirect3DDevice9* device = graphics->device;
  IDirect3DSurface9* target = nullptr;
  IDirect3DSurface9* copy = nullptr;
  bool read = false;
  D3DSURFACE_DESC description;
  // Each step needs the one before it. GetRenderTargetData asks for a system-memory surface of the
  // target's own size and format, hence the description. Both pointers start null, so the end
  // releases just what was obtained.
  if (SUCCEEDED(device->GetRenderTarget(0, &target)) && SUCCEEDED(target->GetDesc(&description)) &&
      SUCCEEDED(device->CreateOffscreenPlainSurface(description.Width, description.Height,
                                                    description.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                    nullptr)) &&
      SUCCEEDED(device->GetRenderTargetData(target, copy))) {
    D3DLOCKED_RECT locked;
    if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
      for (int y = 0; y < graphics->height; ++y) {
        // Pitch counts bytes and may be more than a row's pixels take, so rows are copied one by
        // one and packed: at width 100, row 2 goes to pixels + 200.
        const unsigned* row = reinterpret_cast<const unsigned*>(
            static_cast<const unsigned char*>(locked.pBits) + y * locked.Pitch);
        memcpy(pixels + y * graphics->width, row, sizeof(unsigned) * graphics->width);
      }
      copy->UnlockRect();
      read = true;
    }
  }
  if (copy) copy->Release();
  if (target) target->Release();
  return read;
}
