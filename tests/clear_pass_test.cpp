// The clear pass: its guards, its colour and flags, its calls, and copies of a channel.
#include <cmath>
#include <limits>

#include "channel-host/harness/heap/allocation_counter.h"
#include "tests/hosted_module.h"
#include "tests/vanishing_device_graphics.h"
#include "veltrane/graphics/software_device.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using ClearPass = HostedModule;

// ConnectColor takes the address of each component, and null for a missing child, so the values
// that several tests share need names.
const float one = 1.0f, half = 0.5f, zero = 0.0f;

// The one Clear line of a pass, or "" when the pass made none.
std::string ClearLine(const std::vector<std::string>& pass) {
  for (const std::string& line : pass) {
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test. The bracket is part of it, so a line that merely mentions ClearScreen does not
    // count.
    if (line.rfind("Clear(", 0) == 0) return line;
  }
  return "";
}

TEST_F(ClearPass, FullPassMakesExactlyTheElevenCalls) {
  Wim_DX8_ClearScreen* channel = NewChannel();
  ConnectColor(channel, {&one, &half, &zero});
  // The device is asked for twice: once as the first guard and once more right before the Clear.
  // Half scales to 127.5 and is cut to 127, or 0x7f, which gives 0x00ff7f00.
  EXPECT_THAT(Pass(channel),
              ElementsAre("GetDevice() -> device", "CheckRenderCount() -> true",
                          "GetChild(0) -> Value", "GetValue() -> 1", "GetChild(1) -> Value",
                          "GetValue() -> 0.5", "GetChild(2) -> Value", "GetValue() -> 0",
                          "HasStencilBuffer() -> true", "GetDevice() -> device",
                          "Clear(0, null, TARGET|ZBUFFER|STENCIL, 0x00ff7f00, 1, 0) -> D3D_OK"));

  GraphicsDevice* device = graphics->Device();
  // No rectangle is passed to Clear, so the whole surface must change; two pixels far apart are
  // sampled to show it.
  EXPECT_EQ(device->ColorAt(0, 0), 0x00ff7f00u);
  EXPECT_EQ(device->ColorAt(63, 63), 0x00ff7f00u);
  EXPECT_EQ(device->DepthAt(5, 7), 1.0f);
  EXPECT_EQ(device->StencilAt(63, 0), 0);
}

TEST_F(ClearPass, GuardsReturnBeforeTheirNextStep) {
  Wim_DX8_ClearScreen* channel = NewChannel();
  ConnectColor(channel, {&one, &one, &one});

  // Without a device the pass ends before the render count is asked, so the journal holds a single
  // line.
  graphics->SetDeviceAvailable(false);
  EXPECT_THAT(Pass(channel), ElementsAre("GetDevice() -> null"));
  graphics->SetDeviceAvailable(true);

  // This pass must succeed first: it uses up the frame's evaluation, which is what the next call
  // runs into.
  EXPECT_NE(ClearLine(Pass(channel)), "");
  // Evaluated again within the same frame: the host says no, and nothing is read.
  channel->CallChannel();
  EXPECT_THAT(TakeJournal(), ElementsAre("GetDevice() -> device", "CheckRenderCount() -> false"));
}

TEST_F(ClearPass, DeviceGoneBeforeTheClearIsNotCalled) {
  VanishingDeviceGraphics vanishing(graphics->Device());
  // A channel looks up the graphics service while it is built and keeps it. The vanishing one is
  // therefore shared just for NewChannel, and the fixture's own is put back straight after.
  ShareChannel(DirectGraphicsTypeGuid, &vanishing);
  Wim_DX8_ClearScreen* channel = NewChannel();
  ShareChannel(DirectGraphicsTypeGuid, graphics.get());
  EXPECT_EQ(ClearLine(Pass(channel)), "");
  // Two calls mean the pass got beyond its first guard and was stopped by the second check, right
  // before the Clear.
  EXPECT_EQ(vanishing.calls, 2);
}

TEST_F(ClearPass, ColorComponentsWrapAndMissingChildrenGiveZero) {
  struct Case {
    float red;
    // Green is a pointer so that a row can leave that child unconnected with nullptr.
    const float* green;
    float blue;
    const char* color;
  };
  const float minusHalf = -0.5f, oneAndHalf = 1.5f, two = 2.0f;
  // Each component is scaled by 255, cut towards zero, and keeps its low byte. So -0.5 gives -127,
  // or 0x81; 1.5 gives 382 (0x17e), or 0x7e; and 2 gives 510 (0x1fe), or 0xfe. Nothing is clamped
  // to the 0 to 1 range.
  const Case cases[] = {
      {1.0f, &one, 1.0f, "0x00ffffff"},        {0.5f, &half, 0.0f, "0x007f7f00"},
      {-0.5f, &minusHalf, 1.5f, "0x0081817e"}, {2.0f, &two, 1.5f, "0x00fefe7e"},
      {1.0f, nullptr, 1.0f, "0x00ff00ff"},     {1.5f, &oneAndHalf, 0.0f, "0x007e7e00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.color);
    Wim_DX8_ClearScreen* channel = NewChannel();
    ConnectColor(channel, {&c.red, c.green, &c.blue});
    const std::string expected =
        std::string("Clear(0, null, TARGET|ZBUFFER|STENCIL, ") + c.color + ", 1, 0) -> D3D_OK";
    EXPECT_EQ(ClearLine(Pass(channel)), expected);
  }
}

TEST_F(ClearPass, ValuesThatDoNotConvertGiveZero) {
  const float huge = 1e30f;
  // Besides NaN and the infinities, the list has finite values that are too large for an int, the
  // last of them only once it is scaled by 255.
  const float values[] = {std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          huge,
                          -huge,
                          8421505.0f /* 255 times this is 2^31 + 255 */};
  for (float value : values) {
    SCOPED_TRACE(value);
    Wim_DX8_ClearScreen* channel = NewChannel();
    // Green stays at one between the two bad values, so the expected 0x0000ff00 shows that each of
    // them zeroes its own byte and leaves its neighbour alone.
    ConnectColor(channel, {&value, &one, &value});
    EXPECT_EQ(ClearLine(Pass(channel)),
              "Clear(0, null, TARGET|ZBUFFER|STENCIL, 0x0000ff00, 1, 0) -> D3D_OK");
  }
}

TEST_F(ClearPass, FlagsFollowSettingsAndTheStencilAnswer) {
  struct Case {
    bool color, depth, stencil, stencilBuffer;
    const char* flags;
  };
  // STENCIL needs both the setting and a stencil buffer, while the other two flags follow their
  // settings alone. With all three settings off the Clear is still made, with flags 0.
  const Case cases[] = {
      {true, true, true, true, "TARGET|ZBUFFER|STENCIL"},
      {true, true, true, false, "TARGET|ZBUFFER"},
      {false, true, true, true, "ZBUFFER|STENCIL"},
      {false, true, true, false, "ZBUFFER"},
      {true, false, true, true, "TARGET|STENCIL"},
      {true, true, false, true, "TARGET|ZBUFFER"},
      {false, false, false, true, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    GraphicsSettings settings;
    settings.hasStencilBuffer = c.stencilBuffer;
    // The settings have to be shared before NewChannel, because a channel keeps the service it
    // found when it was built.
    ShareGraphics(settings);
    Wim_DX8_ClearScreen* channel = NewChannel();
    channel->SetClearColorBuffer(c.color);
    channel->SetClearZBuffer(c.depth);
    channel->SetClearStencilBuffer(c.stencil);
    const std::vector<std::string> pass = Pass(channel);
    // Asked on every pass, whatever the stencil setting.
    EXPECT_THAT(pass, ::testing::Contains(std::string("HasStencilBuffer() -> ") +
                                          (c.stencilBuffer ? "true" : "false")));
    EXPECT_EQ(ClearLine(pass),
              std::string("Clear(0, null, ") + c.flags + ", 0x00000000, 1, 0) -> D3D_OK");
  }
}

TEST_F(ClearPass, FlagsOffLeaveTheBuffersAsTheyWere) {
  Wim_DX8_ClearScreen* channel = NewChannel();
  // White is connected so that a colour clear made by mistake would leave 0x00ffffff instead of
  // the expected 0.
  ConnectColor(channel, {&one, &one, &one});
  channel->SetClearColorBuffer(false);
  channel->SetClearZBuffer(false);
  channel->SetClearStencilBuffer(false);
  Pass(channel);
  GraphicsDevice* device = graphics->Device();
  EXPECT_EQ(device->ColorAt(1, 1), 0u);
  // Depth 0 and stencil 0xff are what the buffers hold before any clear. They differ from the 1
  // and 0 that a clear writes, so an unwanted clear cannot go unnoticed.
  EXPECT_EQ(device->DepthAt(1, 1), 0.0f);
  EXPECT_EQ(device->StencilAt(1, 1), 0xff);
}

TEST_F(ClearPass, AllocatesNothing) {
  Wim_DX8_ClearScreen* channel = NewChannel();
  ConnectColor(channel, {&one, &half, &zero});
  for (bool recording : {false, true}) {
    JournalSetRecording(recording);
    // Each round needs a new frame; otherwise the second call would stop at the render count and
    // measure almost nothing. It begins before the counter exists, so its own work is not counted.
    BeginFrame();
    AllocationCounter counter;
    channel->CallChannel();
    EXPECT_EQ(counter.Count(), 0u) << "journal recording " << recording;
  }
  AllocationCounter control;  // the counter does see the host library allocate
  StandInValue value;
  EXPECT_GT(control.Count(), 0u);
}

TEST_F(ClearPass, CopiesKeepSettingsAndTheBorrowedService) {
  Wim_DX8_ClearScreen* source = NewChannel();
  // Depth and stencil are switched off because a new channel has all three settings on; a copy
  // that lost them would show the defaults.
  source->SetClearZBuffer(false);
  source->SetClearStencilBuffer(false);
  JournalReset();

  Wim_DX8_ClearScreen copy(*source);
  Wim_DX8_ClearScreen assigned;
  // Drops the lines from building both channels, so the journal then shows the assignment alone:
  // no new lookup of the service and no child records sent again.
  JournalReset();
  assigned = *source;
  EXPECT_THAT(TakeJournal(), ElementsAre("Ozm_Channel::operator=(ClearScreen)"));
  for (Wim_DX8_ClearScreen* channel : {&copy, &assigned}) {
    EXPECT_TRUE(channel->GetClearColorBuffer());
    EXPECT_FALSE(channel->GetClearZBuffer());
    EXPECT_FALSE(channel->GetClearStencilBuffer());
    EXPECT_EQ(ClearLine(Pass(channel)),
              "Clear(0, null, TARGET, 0x00000000, 1, 0) -> D3D_OK");  // the same service
  }

  // A copy of a channel that found no service has none either, and says nothing.
  ShareNoGraphics();
  Wim_DX8_ClearScreen* orphan = NewChannel();
  // Graphics is available again before the copy is made, so a copy that did its own lookup would
  // find it and its pass would not be empty.
  ShareGraphics(GraphicsSettings());
  JournalReset();
  Wim_DX8_ClearScreen orphanCopy(*orphan);
  EXPECT_THAT(TakeJournal(), ElementsAre("Ozm_Channel(const Ozm_Channel& ClearScreen)"));
  EXPECT_THAT(Pass(&orphanCopy), IsEmpty());
}

}  // namespace
