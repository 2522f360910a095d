// Windows: the module's clear pass as a check or a fuzz run makes it, under the real-time watch
// and the counted heap, against the same pass of the same loaded module unwatched.
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#include "channel-host/harness/channel_rules/host_call.h"
#include "channel-host/harness/heap/module_heap.h"
#include "channel-host/harness/isolation/process_isolation.h"
#include "channel-host/harness/module_file/watched_imports.h"
#include "channel-host/harness/realtime/realtime_watch.h"
#include "host/direct_graphics.h"
#include "veltrane/engine/engine_control.h"
#include "veltrane/engine/standin_value.h"
#include "veltrane/graphics/standin_direct_graphics.h"
#include "veltrane/journal/journal.h"
#include "veltrane/module_file/module_loader.h"

namespace {

const int Repetitions = 5;

GraphicsSettings SmallDevice() {
  GraphicsSettings settings;
  settings.width = settings.height = 4;
  return settings;
}

// What a pass left for the watches to tell, read so that the compiler keeps their work.
volatile long keptAllocations;
const char* volatile keptCall;

void UnwatchedPasses(Ozm_Channel* channel, const ChannelModule&, int passes) {
  for (int i = 0; i < passes; ++i) {
    BeginFrame();
    InPass call;
    channel->CallChannel();
  }
}

// As fuzz's pass step: both watches opened and closed around every pass.
void WatchedPasses(Ozm_Channel* channel, const ChannelModule& module, int passes) {
  for (int i = 0; i < passes; ++i) {
    BeginFrame();
    RealTimeWatch watch(module);
    ModuleHeap heap(module, ModuleHeap::Counting);
    InPass call;
    channel->CallChannel();
    keptAllocations = heap.Allocations();
    keptCall = watch.FirstCall();
  }
}

typedef void (*Passes)(Ozm_Channel*, const ChannelModule&, int);

int CompareSeconds(const void* a, const void* b) {
  const double x = *static_cast<const double*>(a), y = *static_cast<const double*>(b);
  return (x > y) - (x < y);
}

double ProcessorSeconds() {
  FILETIME created, ended, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
  const ULONGLONG ticks =
      (static_cast<ULONGLONG>(kernel.dwHighDateTime) << 32 | kernel.dwLowDateTime) +
      (static_cast<ULONGLONG>(user.dwHighDateTime) << 32 | user.dwLowDateTime);
  return static_cast<double>(ticks) * 1e-7;
}

double WallSeconds() {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// A pass's time in ns over the repetitions, wall and processor time.
struct PassTimes {
  double wall[Repetitions];
  double processor[Repetitions];
};

void TimeRepetition(Passes passes, Ozm_Channel* channel, const ChannelModule& module, int count,
                    PassTimes& times, int repetition) {
  const double wallStart = WallSeconds(), processorStart = ProcessorSeconds();
  passes(channel, module, count);
  times.wall[repetition] = (WallSeconds() - wallStart) * 1e9 / count;
  times.processor[repetition] = (ProcessorSeconds() - processorStart) * 1e9 / count;
}

void PrintMedians(const char* name, PassTimes& times, int count) {
  qsort(times.wall, Repetitions, sizeof times.wall[0], CompareSeconds);
  qsort(times.processor, Repetitions, sizeof times.processor[0], CompareSeconds);
  printf("%s pass: %.1f ns, %.1f ns of processor time (median of %d repetitions of %d passes)\n",
         name, times.wall[Repetitions / 2], times.processor[Repetitions / 2], Repetitions, count);
}

// Repetitions of unwatched and watched passes in turn, after a pair that warms up, so that a
// change of the machine's load falls on both alike.
void TimePasses(Ozm_Channel* channel, const ChannelModule& module, int count) {
  PassTimes unwatched, watched;
  UnwatchedPasses(channel, module, count);
  WatchedPasses(channel, module, count);
  for (int r = 0; r < Repetitions; ++r) {
    TimeRepetition(UnwatchedPasses, channel, module, count, unwatched, r);
    TimeRepetition(WatchedPasses, channel, module, count, watched, r);
  }
  PrintMedians("unwatched", unwatched, count);
  PrintMedians("watched", watched, count);
}

}  // namespace

// The harness's processes serve no work here: every pass runs in this one.
const IsolatedWork* const isolatedWorks[] = {nullptr};
const int isolatedWorkCount = 0;

// watched-pass-timer MODULE [PASSES]: PASSES a repetition, by default enough for half a second
// under Wine, whose processor times go in steps of 10 ms.
int main(int argc, char** argv) {
  const int count = argc == 3 ? atoi(argv[2]) : 500000;
  if ((argc != 2 && argc != 3) || count <= 0) {
    fprintf(stderr, "usage: watched-pass-timer MODULE [PASSES]\n");
    return 2;
  }
  StartModuleHeap();
  ChannelModule module;
  char error[512];
  {
    InHostCall call("the module's load");
    if (!LoadChannelModule(argv[1], &module, error, sizeof error)) {
      fprintf(stderr, "watched-pass-timer: %s\n", error);
      return 2;
    }
  }
  WatchLoadedModule(module);
  StandInDirectGraphics graphics(SmallDevice());
  if (!graphics.Device()) {
    fprintf(stderr, "watched-pass-timer: no device: %s\n", graphics.Error());
    return 2;
  }
  ShareChannel(DirectGraphicsTypeGuid, &graphics);
  JournalSetRecording(false);
  Ozm_Channel* channel = nullptr;
  {
    InHostCall call("InitDLL");
    channel = module.initDll();
  }
  if (!channel) {
    fprintf(stderr, "watched-pass-timer: InitDLL gave no instance\n");
    return 2;
  }
  StandInValue red(1.0f), green(0.5f), blue(0.0f);
  channel->ConnectChild(0, &red);
  channel->ConnectChild(1, &green);
  channel->ConnectChild(2, &blue);
  TimePasses(channel, module, count);
  return 0;
}
