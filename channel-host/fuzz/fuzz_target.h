// The module as the fuzzer knows it: its facts, learned once before the runs, and the module
// loaded for the runs of a process with the operations those facts name.
#pragma once

#include <stddef.h>

#include "channel-host/fuzz/fuzz_steps.h"
#include "channel-host/harness/module_file/channel_class.h"
#include "host/guid.h"
#include "host/ozm_channel.h"
#include "veltrane/graphics/standin_direct_graphics.h"
#include "veltrane/module_file/module_loader.h"

// The module as a run uses it, loaded in the run's process.
struct FuzzTarget {
  ChannelModule module;
  ChannelClass type;  // its copy operations, as `facts` names them
  FuzzModuleFacts facts;
  // Whether the whole host state is compared after every step, as in a process of one run,
  // which names the step that changed it; otherwise, in a process of many runs, only its quick
  // part is, and the whole of it once every instance is deleted at the run's end.
  bool wholeStateEachStep;
};

// What the host learns of the module before its runs, in a process of its own, into `facts`, the
// module left loaded in `module`: false, with why in `error`, when the module does not load or
// gives no instance to learn from.
bool LearnFuzzFacts(const char* path, FuzzModuleFacts& facts, ChannelModule& module, char* error,
                    size_t errorSize);

// The settings `channel` saves, as a setting step sets them, into `facts`.
void NameSavedSettings(Ozm_Channel* channel, const GUID& typeGuid, FuzzModuleFacts& facts);

// The module loaded for a run, with the operations `facts` names; false, with why in `error`,
// when it does not load.
bool PrepareFuzzTarget(const char* path, const FuzzModuleFacts& facts, bool wholeStateEachStep,
                       FuzzTarget& target, char* error, size_t errorSize);

// The device of a run, with or without a stencil buffer.
GraphicsSettings FuzzDeviceSettings(bool stencilBuffer);

// Makes the device of a run's kind, before the run, and has the stand-in keep a device given
// back for the next of its kind: a process's runs then make each kind of device once, and what
// the process holds is the same before and after a run.
void MakeFuzzDevice(bool stencilBuffer);
