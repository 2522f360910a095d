// Windows: the module's pass on a real device timed against its floor and a bare Clear.
#include "tests/windows/timing.h"

#include <d3d9.h>
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#include "bench/floor_channel.h"
#include "tests/windows/clear_screen_channel.h"
#include "veltrane/engine/engine_control.h"
#include "veltrane/engine/standin_value.h"
#include "veltrane/graphics/graphics_device.h"
#include "veltrane/graphics/standin_direct_graphics.h"
#include "veltrane/journal/journal.h"

namespace {

// Counter ticks become seconds through the counter's frequency, which is fixed while the system
// runs: 25,000 ticks at 10,000,000 a second give 0.0025 s.
double Seconds(const LARGE_INTEGER& start, const LARGE_INTEGER& end) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(end.QuadPart - start.QuadPart) /
         static_cast<double>(frequency.QuadPart);
}

}  // namespace

// `frames` must be positive, as main makes sure: without a measured batch there is no ratio to
// take a median of.
int RunTiming(const ChannelModule& module, int frames) {
  StandInDirectGraphics graphics{GraphicsSettings()};
  if (!graphics.Device()) {
    printf("no device: %s\n", graphics.Error());
    return 1;
  }
  // Shared before the channel is made, because a channel made without the service complains and
  // then calls nothing when evaluated.
  ShareChannel(DirectGraphicsTypeGuid, &graphics);
  // main turned recording on before loading the module; left on, it would add journal work to the
  // times.
  JournalSetRecording(false);
  IDirect3DDevice9* device = RealDeviceOf(graphics.Device());
  ClearScreenChannel channel(module.initDll());
  // The channel and its floor read the same three children, so both passes start from equal
  // inputs.
  StandInValue red(1.0f), green(0.5f), blue(0.0f);
  channel.Channel()->ConnectChild(0, &red);
  channel.Channel()->ConnectChild(1, &green);
  channel.Channel()->ConnectChild(2, &blue);
  FloorChannel floor(&graphics);
  floor.ConnectChild(0, &red);
  floor.ConnectChild(1, &green);
  floor.ConnectChild(2, &blue);

  const int batch = 100;
  // Rounded up to match the loop below: 250 frames give 3 batches, at `done` 0, 100 and 200.
  const int batches = (frames + batch - 1) / batch;
  double* ratios = static_cast<double*>(malloc(sizeof(double) * batches));
  if (!ratios) return 1;
  int ratioCount = 0;
  double moduleSeconds = 0, floorSeconds = 0, directSeconds = 0;
  for (int done = -batch; done < frames; done += batch) {  // the first batch warms up
    LARGE_INTEGER start, afterModule, middle, end;
    QueryPerformanceCounter(&start);
    for (int i = 0; i < batch; ++i) {
      // Called in all three loops, so its cost weighs on each alike.
      BeginFrame();
      channel.CallChannel();
    }
    QueryPerformanceCounter(&afterModule);
    for (int i = 0; i < batch; ++i) {
      BeginFrame();
      floor.FullPass();
    }
    QueryPerformanceCounter(&middle);
    for (int i = 0; i < batch; ++i) {
      BeginFrame();
      // The children's colour as bytes: 1.0 is 0xff, 0.5 * 255 = 127.5 cut to 0x7f, 0.0 is 0x00.
      device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0x00ff7f00,
                    1.0f, 0);
    }
    QueryPerformanceCounter(&end);
    if (done < 0) continue;
    moduleSeconds += Seconds(start, afterModule);
    floorSeconds += Seconds(afterModule, middle);
    directSeconds += Seconds(middle, end);
    ratios[ratioCount++] = Seconds(start, afterModule) / Seconds(middle, end);
  }
  // The median of the batches' ratios: a batch the machine interrupted moves it little.
  for (int i = 1; i < ratioCount; ++i) {
    // An insertion sort, ascending: 1.2, 1.0, 1.1 become 1.0, 1.1, 1.2, and index 3 / 2 = 1 picks
    // 1.1. An even count takes the upper of the middle two.
    for (int j = i; j > 0 && ratios[j - 1] > ratios[j]; --j) {
      const double swap = ratios[j];
      ratios[j] = ratios[j - 1];
      ratios[j - 1] = swap;
    }
  }
  printf("per frame: CallChannel %.3f us, its floor %.3f us, the Clear alone %.3f us\n",
         moduleSeconds / frames * 1e6, floorSeconds / frames * 1e6, directSeconds / frames * 1e6);
  printf("CallChannel to direct Clear: %.4f overall, %.4f median of %d batches\n",
         moduleSeconds / directSeconds, ratios[ratioCount / 2], ratioCount);
  printf("CallChannel to its floor: %.4f\n", moduleSeconds / floorSeconds);
  free(ratios);
  channel.Delete();
  // `graphics` ends with this function, so the host must stop handing it out first.
  ShareChannel(DirectGraphicsTypeGuid, nullptr);
  return 0;
}
