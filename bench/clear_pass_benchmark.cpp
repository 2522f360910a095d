// The module's clear pass against its floor, side by side in one run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/pass_fixture.h"
#include "host/direct_graphics.h"
#include "veltrane/engine/engine_control.h"
#include "veltrane/journal/journal.h"

namespace {

PassFixture& Fixture() {
  static PassFixture fixture;
  return fixture;
}

void ModulePass(benchmark::State& state) {
  Ozm_Channel* channel = Fixture().module;
  for (auto _ : state) {
    BeginFrame();
    channel->CallChannel();
  }
}
BENCHMARK(ModulePass);

void FloorPass(benchmark::State& state) {
  FloorChannel& floor = Fixture().floor;
  for (auto _ : state) {
    BeginFrame();
    floor.FullPass();
  }
}
BENCHMARK(FloorPass);

void ElevenCallsAlone(benchmark::State& state) {
  FloorChannel& floor = Fixture().floor;
  for (auto _ : state) {
    BeginFrame();
    floor.CallsAlone();
  }
}
BENCHMARK(ElevenCallsAlone);

// The module's pass over the floor's, timed alternately in batches so that both see the same
// machine; reported as the counter module_to_floor, the median of the batches' ratios, so that a
// batch that an interrupt or a change of clock fell into does not move it.
void PassToFloorRatio(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int batch = 1000;
  Ozm_Channel* channel = Fixture().module;
  FloorChannel& floor = Fixture().floor;
  std::vector<double> ratios;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < batch; ++i) {
      BeginFrame();
      channel->CallChannel();
    }
    const Clock::time_point middle = Clock::now();
    for (int i = 0; i < batch; ++i) {
      BeginFrame();
      floor.FullPass();
    }
    const Clock::time_point end = Clock::now();
    ratios.push_back(std::chrono::duration<double>(middle - start).count() /
                     std::chrono::duration<double>(end - middle).count());
  }
  std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
  state.counters["module_to_floor"] = ratios[ratios.size() / 2];
}
BENCHMARK(PassToFloorRatio);

void EarlyReturnNoService(benchmark::State& state) {
  ShareChannel(DirectGraphicsTypeGuid, nullptr);
  static Ozm_Channel* orphan = Fixture().NewModuleChannel();  // reports once, at construction
  ShareChannel(DirectGraphicsTypeGuid, &Fixture().graphics);
  for (auto _ : state) {
    BeginFrame();
    orphan->CallChannel();
  }
}
BENCHMARK(EarlyReturnNoService);

void EarlyReturnNoDevice(benchmark::State& state) {
  Ozm_Channel* channel = Fixture().module;
  Fixture().graphics.SetDeviceAvailable(false);
  for (auto _ : state) {
    BeginFrame();
    channel->CallChannel();
  }
  Fixture().graphics.SetDeviceAvailable(true);
}
BENCHMARK(EarlyReturnNoDevice);

void EarlyReturnFrameRendered(benchmark::State& state) {
  Ozm_Channel* channel = Fixture().module;
  BeginFrame();
  channel->CallChannel();
  for (auto _ : state) channel->CallChannel();
}
BENCHMARK(EarlyReturnFrameRendered);

// With the journal recording every call: what tracing costs, against ModulePass with it off.
void ModulePassJournalOn(benchmark::State& state) {
  Ozm_Channel* channel = Fixture().module;
  JournalSetRecording(true);
  for (auto _ : state) {
    JournalReset();
    BeginFrame();
    channel->CallChannel();
  }
  JournalSetRecording(false);
  JournalReset();
}
BENCHMARK(ModulePassJournalOn);

}  // namespace

BENCHMARK_MAIN();
