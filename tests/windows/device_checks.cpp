// The Wine tier's clears on a real Direct3D 9 device, read back from the device's own buffers.
#include "tests/windows/device_checks.h"

#include <d3d9.h>
#include <stdlib.h>

#include "tests/vanishing_device_graphics.h"
#include "tests/windows/check.h"
#include "tests/windows/clear_screen_channel.h"
#include "veltrane/engine/engine_control.h"
#include "veltrane/engine/standin_value.h"
#include "veltrane/graphics/graphics_device.h"
#include "veltrane/graphics/standin_direct_graphics.h"
#include "veltrane/journal/journal.h"

namespace {

const int Side = 16;
const float Missing = -1000.0f;  // stands for an empty child slot
const D3DCOLOR QuadColor = 0x0000ff00;
const D3DCOLOR NotQuadColor = 0x00400040;

// One ClearScreen channel on a fresh device of the given formats, with three Value children.
class Scene {
 public:
  Scene(const ChannelModule& module, D3DFORMAT target, D3DFORMAT depthStencil, float red,
        float green, float blue)
      : graphics(Settings(target, depthStencil)), channel(nullptr) {
    ShareChannel(DirectGraphicsTypeGuid, &graphics);
    if (!graphics.Device()) {
      printf("  no device: %s\n", graphics.Error());
      return;
    }
    device = RealDeviceOf(graphics.Device());
    channel = ClearScreenChannel(module.initDll());
    const float components[3] = {red, green, blue};
    for (int i = 0; i < 3; ++i) {
      values[i] = components[i] == Missing ? nullptr : new StandInValue(components[i]);
      channel.Channel()->ConnectChild(i, values[i]);
    }
  }
  ~Scene() {
    if (channel.Channel()) channel.Delete();
    for (StandInValue* value : values) delete value;
    ShareChannel(DirectGraphicsTypeGuid, nullptr);
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  bool Ready() const { return channel.Channel() != nullptr; }

  // One pass in a new frame, with only its calls in the journal.
  void Pass() {
    JournalReset();
    BeginFrame();
    channel.CallChannel();
  }

  D3DCOLOR CenterPixel() {
    unsigned* pixels = static_cast<unsigned*>(malloc(sizeof(unsigned) * Side * Side));
    D3DCOLOR center = 0xdeadbeef;
    if (pixels && graphics.ReadRenderTarget(pixels)) center = pixels[(Side / 2) * Side + Side / 2];
    free(pixels);
    return center;
  }

  // A full-target quad at depth z, drawn where the depth test or, when stencilReference is
  // given, the stencil test with EQUAL passes.
  void DrawQuad(float z, int stencilReference) {
    struct Vertex {
      float x, y, z, rhw;
      D3DCOLOR color;
    };
    const float edge = Side - 0.5f;
    const Vertex quad[4] = {{-0.5f, -0.5f, z, 1, QuadColor},
                            {edge, -0.5f, z, 1, QuadColor},
                            {-0.5f, edge, z, 1, QuadColor},
                            {edge, edge, z, 1, QuadColor}};
    const bool stencilTest = stencilReference >= 0;
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, stencilTest ? D3DZB_FALSE : D3DZB_TRUE);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRS_STENCILENABLE, stencilTest ? TRUE : FALSE);
    device->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    device->SetRenderState(D3DRS_STENCILREF,
                           stencilTest ? static_cast<DWORD>(stencilReference) : 0);
    device->SetRenderState(D3DRS_STENCILMASK, 0xff);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    device->BeginScene();
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    device->EndScene();
  }

  StandInDirectGraphics graphics;
  IDirect3DDevice9* device = nullptr;
  ClearScreenChannel channel;
  StandInValue* values[3] = {nullptr, nullptr, nullptr};

 private:
  static GraphicsSettings Settings(D3DFORMAT target, D3DFORMAT depthStencil) {
    GraphicsSettings settings;
    settings.width = Side;
    settings.height = Side;
    settings.backBufferFormat = target;
    settings.depthStencilFormat = depthStencil;
    return settings;
  }
};

// Components at the middle of their byte, so that float rounding cannot move them.
float Byte(int value) {
  return (value + 0.5f) / 255.0f;
}

void CheckColorOrder(const ChannelModule& module) {
  struct Case {
    float red, green, blue;
    D3DCOLOR expected;
  };
  const Case cases[] = {{Byte(1), Byte(2), Byte(3), 0x00010203},
                        {1, 0, 0, 0x00ff0000},
                        {0, 1, 0, 0x0000ff00},
                        {0, 0, 1, 0x000000ff},
                        {1, Missing, 1, 0x00ff00ff}};
  for (const Case& c : cases) {
    Scene scene(module, D3DFMT_A8R8G8B8, D3DFMT_D24S8, c.red, c.green, c.blue);
    if (!CHECK(scene.Ready())) return;
    scene.Pass();
    CHECK_EQUAL(scene.CenterPixel(), c.expected);  // the alpha byte too: 0x00
  }
  // On X8R8G8B8 the platform may write anything into the X byte.
  Scene scene(module, D3DFMT_X8R8G8B8, D3DFMT_D24S8, 1, 0.5f, 0);
  if (!CHECK(scene.Ready())) return;
  scene.Pass();
  CHECK_EQUAL(scene.CenterPixel() & 0x00ffffff, 0x00ff7f00);
}

void CheckDepthReset(const ChannelModule& module) {
  struct Case {
    D3DFORMAT format;
    const char* clear;
  };
  const Case cases[] = {
      {D3DFMT_D24S8, "Clear(0, null, TARGET|ZBUFFER|STENCIL, 0x00400040, 1, 0) -> D3D_OK"},
      {D3DFMT_D24X8, "Clear(0, null, TARGET|ZBUFFER, 0x00400040, 1, 0) -> D3D_OK"},
      {D3DFMT_D16, "Clear(0, null, TARGET|ZBUFFER, 0x00400040, 1, 0) -> D3D_OK"},
  };
  for (const Case& c : cases) {
    for (int depthOn = 1; depthOn >= 0; --depthOn) {
      const bool clearDepth = depthOn != 0;
      Scene scene(module, D3DFMT_X8R8G8B8, c.format, Byte(0x40), 0, Byte(0x40));  // NotQuadColor
      if (!CHECK(scene.Ready())) return;
      scene.device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.0f, 0);
      scene.channel.SetFlag(DepthFlag, clearDepth);
      scene.Pass();
      if (clearDepth) CHECK_TEXT(JournalLine(FindJournalRecord(JournaledCall::Clear)), c.clear);
      scene.DrawQuad(0.5f, -1);
      // A quad at 0.5 passes LESS only against a depth buffer reset to 1.0.
      CHECK_EQUAL(scene.CenterPixel() & 0x00ffffff, clearDepth ? QuadColor : NotQuadColor);
    }
  }
}

void CheckStencilReset(const ChannelModule& module) {
  for (int answerOn = 1; answerOn >= 0; --answerOn) {
    const bool answer = answerOn != 0;
    for (int reference = 0; reference <= 5; reference += 5) {
      Scene scene(module, D3DFMT_X8R8G8B8, D3DFMT_D24S8, Byte(0x40), 0, Byte(0x40));
      if (!CHECK(scene.Ready())) return;
      scene.graphics.OverrideStencilAnswer(answer);
      scene.device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 5);
      scene.Pass();
      CHECK_TEXT(JournalLine(FindJournalRecord(JournaledCall::Clear)),
                 answer ? "Clear(0, null, TARGET|ZBUFFER|STENCIL, 0x00400040, 1, 0) -> D3D_OK"
                        : "Clear(0, null, TARGET|ZBUFFER, 0x00400040, 1, 0) -> D3D_OK");
      scene.DrawQuad(0.5f, reference);
      const int stencil = answer ? 0 : 5;
      CHECK_EQUAL(scene.CenterPixel() & 0x00ffffff,
                  reference == stencil ? QuadColor : NotQuadColor);
    }
  }
}

// A host whose Value channels give single precision: the same table entry as the stand-in's
// double GetValue, the result in the same register.
class SinglePrecisionValue : public Ozm_Channel {
 public:
  explicit SinglePrecisionValue(float initial) : value(initial) {}
  virtual float GetValue() { return value; }

 private:
  float value;
};

// Values whose byte changes when a double is rounded to float: 0.9999999999 is 254 read as
// double, 255 read as float. Both kinds of host give the exact value.
void CheckValuePrecision(const ChannelModule& module) {
  Scene scene(module, D3DFMT_A8R8G8B8, D3DFMT_D24S8, Missing, Missing, Missing);
  if (!CHECK(scene.Ready())) return;
  StandInValue doubleHost(0.9999999999);
  SinglePrecisionValue singleHost(0.99999994f);  // the float just below 1.0: 254
  scene.channel.Channel()->ConnectChild(0, &doubleHost);
  scene.channel.Channel()->ConnectChild(1, &singleHost);
  scene.Pass();
  CHECK_EQUAL(scene.CenterPixel(), 0x00fefe00);
}

// The conversion on this target (SSE2 in the DLL) wraps as natively, and gives 0 for what does
// not fit a 32-bit integer.
void CheckValuesThatWrapOrDoNotConvert(const ChannelModule& module) {
  struct Case {
    float red, green, blue;
    D3DCOLOR expected;
  };
  const float nan = __builtin_nanf(""), infinity = __builtin_inff();
  const Case cases[] = {{1.5f, -0.5f, 2.0f, 0x007e81fe},
                        {255.0f, 1.0f, 0.0f, 0x0001ff00},
                        {nan, 1.0f, infinity, 0x0000ff00},
                        {-infinity, 1.0f, 1e30f, 0x0000ff00},
                        {-1e30f, 1.0f, 8421505.0f /* 255 times this is 2^31 + 255 */, 0x0000ff00}};
  for (const Case& c : cases) {
    Scene scene(module, D3DFMT_A8R8G8B8, D3DFMT_D24S8, c.red, c.green, c.blue);
    if (!CHECK(scene.Ready())) return;
    scene.Pass();
    CHECK_EQUAL(scene.CenterPixel(), c.expected);
  }
}

void CheckDeviceGoneBeforeTheClear(const ChannelModule& module) {
  Scene scene(module, D3DFMT_A8R8G8B8, D3DFMT_D24S8, 1, 1, 1);
  if (!CHECK(scene.Ready())) return;
  VanishingDeviceGraphics vanishing(scene.graphics.GetDevice());
  ShareChannel(DirectGraphicsTypeGuid, &vanishing);
  ClearScreenChannel channel(module.initDll());
  ShareChannel(DirectGraphicsTypeGuid, &scene.graphics);
  if (!CHECK(channel.Channel() != nullptr)) return;
  scene.device->Clear(0, nullptr, D3DCLEAR_TARGET, NotQuadColor, 1.0f, 0);
  JournalReset();
  BeginFrame();
  channel.CallChannel();
  CHECK(FindJournalRecord(JournaledCall::Clear) < 0);
  CHECK_EQUAL(vanishing.calls, 2);
  CHECK_EQUAL(scene.CenterPixel(), NotQuadColor);
  channel.Delete();
}

void CheckFlagsOff(const ChannelModule& module) {
  Scene scene(module, D3DFMT_A8R8G8B8, D3DFMT_D24S8, 1, 1, 1);
  if (!CHECK(scene.Ready())) return;
  scene.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00123456, 1.0f, 0);
  scene.channel.SetFlag(ColorFlag, false);
  scene.channel.SetFlag(DepthFlag, false);
  scene.channel.SetFlag(StencilFlag, false);
  scene.Pass();
  CHECK_TEXT(JournalLine(FindJournalRecord(JournaledCall::Clear)),
             "Clear(0, null, 0, 0x00ffffff, 1, 0) -> D3D_OK");
  CHECK_EQUAL(scene.CenterPixel(), 0x00123456);
}

}  // namespace

void RunDeviceChecks(const ChannelModule& module) {
  CheckColorOrder(module);
  CheckDepthReset(module);
  CheckStencilReset(module);
  CheckFlagsOff(module);
  CheckValuePrecision(module);
  CheckValuesThatWrapOrDoNotConvert(module);
  CheckDeviceGoneBeforeTheClear(module);
}
