// The module's clear pass as a check or a fuzz run makes it, under the real-time watch and the
// counted heap, against the same pass of the same loaded module unwatched.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "channel-host/harness/channel_rules/host_call.h"
#include "channel-host/harness/heap/module_heap.h"
#include "channel-host/harness/module_file/watched_imports.h"
#include "channel-host/harness/realtime/realtime_watch.h"
#include "host/direct_graphics.h"
#include "veltrane/engine/engine_control.h"
#include "veltrane/engine/standin_value.h"
#include "veltrane/graphics/standin_direct_graphics.h"
#include "veltrane/journal/journal.h"
#include "veltrane/module_file/module_loader.h"

namespace {

GraphicsSettings SmallDevice() {
  GraphicsSettings settings;
  settings.width = settings.height = 4;
  return settings;
}

// ClearScreen loaded as channel-host loads it, guarded and watched, with three children.
struct LoadedModule {
  LoadedModule() : graphics(SmallDevice()) {
    StartModuleHeap();
    char error[512];
    if (!LoadChannelModule(CLEARSCREEN_MODULE_PATH, &module, error, sizeof error)) {
      std::fprintf(stderr, "%s\n", error);
      std::exit(1);
    }
    WatchLoadedModule(module);
    ShareChannel(DirectGraphicsTypeGuid, &graphics);
    JournalSetRecording(false);
    {
      InHostCall call("InitDLL");
      channel = module.initDll();
    }
    channel->ConnectChild(0, &red);
    channel->ConnectChild(1, &green);
    channel->ConnectChild(2, &blue);
  }

  ChannelModule module;
  StandInDirectGraphics graphics;
  StandInValue red{1.0f}, green{0.5f}, blue{0.0f};
  Ozm_Channel* channel = nullptr;
};

LoadedModule& Loaded() {
  static LoadedModule loaded;
  return loaded;
}

void UnwatchedPass(benchmark::State& state) {
  Ozm_Channel* channel = Loaded().channel;
  for (auto _ : state) {
    BeginFrame();
    InPass call;
    channel->CallChannel();
  }
}
BENCHMARK(UnwatchedPass);

// As fuzz's pass step: both watches opened and closed around every pass.
void WatchedPass(benchmark::State& state) {
  LoadedModule& loaded = Loaded();
  for (auto _ : state) {
    BeginFrame();
    RealTimeWatch watch(loaded.module);
    ModuleHeap heap(loaded.module, ModuleHeap::Counting);
    InPass call;
    loaded.channel->CallChannel();
    benchmark::DoNotOptimize(heap.Allocations());
    benchmark::DoNotOptimize(watch.FirstCall());
  }
}
BENCHMARK(WatchedPass);

}  // namespace

BENCHMARK_MAIN();
