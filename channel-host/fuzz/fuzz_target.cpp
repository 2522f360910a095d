// The module's facts learned before the fuzz runs, and the module loaded for them.
#include "channel-host/fuzz/fuzz_target.h"

#include <string.h>

#include "channel-host/harness/channel_rules/host_call.h"
#include "channel-host/harness/channel_rules/saved_channel.h"
#include "channel-host/harness/heap/module_heap.h"
#include "channel-host/harness/module_file/watched_imports.h"
#include "host/direct_graphics.h"
#include "veltrane/base/format_text.h"
#include "veltrane/engine/engine_control.h"

namespace {

// What a module shows goes into the journal, which the rules read and --trace prints.
void KeepMessageInJournal(const char*) {}

}  // namespace

// The count is zeroed before anything can fail, so a channel that does not save leaves no settings
// rather than stale ones. Blocks past MaxFuzzSettings usable ones are not looked at.
void NameSavedSettings(Ozm_Channel* channel, const GUID& typeGuid, FuzzModuleFacts& facts) {
  facts.settingCount = 0;
  FileBytes saved;
  char why[160];
  if (!SaveToBytes(channel, typeGuid, saved, why, sizeof why)) return;
  SavedBlock block;
  for (unsigned long offset = FirstSavedBlock();
       facts.settingCount < MaxFuzzSettings && ReadSavedBlock(saved, offset, &block);
       offset = block.next) {
    // Blocks of the base class, empty blocks and blocks larger than a setting step can fill are
    // passed over.
    bool settable = !IsBaseBlock(block) && block.size >= 1 && block.size <= MaxFuzzSettingSize;
    for (const char* c = block.tag; settable && *c; ++c)
      settable = *c > ' ' && *c <= '~' && *c != '=';
    // The first block with a tag keeps it. A later one of the same tag is skipped, so a tag names
    // one setting and takes one place in the array.
    for (int i = 0; settable && i < facts.settingCount; ++i) {
      settable = strcmp(facts.settings[i].tag, block.tag) != 0;
    }
    // The loop still moves on to block.next, so a skipped block costs no place in facts.settings.
    if (!settable) continue;
    FuzzSetting& setting = facts.settings[facts.settingCount++];
    memcpy(setting.tag, block.tag, sizeof setting.tag);
    setting.size = block.size;
  }
}

bool LearnFuzzFacts(const char* path, FuzzModuleFacts& facts, ChannelModule& module, char* error,
                    size_t errorSize) {
  facts = FuzzModuleFacts();
  SetDebugMessageReceiver(KeepMessageInJournal);
  // Guarded as in a run: a fault of the module's heap here is named, and its own.
  StartModuleHeap();
  {
    // The scope ends the named host call with the load, so what follows is not put down to it.
    InHostCall call("the module's load");
    if (!LoadChannelModule(path, &module, error, errorSize)) return false;
  }
  GuardLoadedModule(module);
  GraphicsSettings settings;
  settings.width = settings.height = 8;
  StandInDirectGraphics graphics(settings);
  // Shared before InitDLL, so that the module can find a graphics channel while it makes its first
  // instance.
  ShareChannel(DirectGraphicsTypeGuid, &graphics);
  ChannelClass type;
  char why[200];
  // Finding no class is no failure: the names stay empty and the size 0 from the reset above, and
  // the learning goes on.
  if (FindChannelClass(path, module, type, why, sizeof why)) {
    // A copy is made only in room of an instance's size.
    if (type.instanceSize) {
      FormatText(facts.copyConstructor, sizeof facts.copyConstructor, "%s", type.constructorName);
    }
    FormatText(facts.copyAssignment, sizeof facts.copyAssignment, "%s", type.assignmentName);
    facts.instanceSize = static_cast<unsigned long>(type.instanceSize);
  }
  Ozm_Channel* first = nullptr;
  {
    InHostCall call("InitDLL");
    first = module.initDll();
  }
  // Taken back before either return, because graphics is a local and must not stay shared once it
  // is destroyed.
  ShareChannel(DirectGraphicsTypeGuid, nullptr);
  if (!first) {
    FormatText(error, errorSize, "InitDLL gave no instance to learn the module's child slots from");
    return false;
  }
  const int slots = first->GetChildCreationCount();
  // The module's count is held to 0 to MaxFuzzSlots: -3 gives 0, and a count above the limit gives
  // the limit.
  facts.slotCount = slots < 0 ? 0 : slots > MaxFuzzSlots ? MaxFuzzSlots : slots;
  NameSavedSettings(first, module.getType()->primaryGuid, facts);
  // Lives to the end of the function, so it covers the delete. The settings are read above, while
  // the instance still exists.
  InHostCall call("the deleting destructor");
  delete first;
  return true;
}

bool PrepareFuzzTarget(const char* path, const FuzzModuleFacts& facts, bool wholeStateEachStep,
                       FuzzTarget& target, char* error, size_t errorSize) {
  target = FuzzTarget();
  target.facts = facts;
  target.wholeStateEachStep = wholeStateEachStep;
  SetDebugMessageReceiver(KeepMessageInJournal);
  StartModuleHeap();
  {
    InHostCall call("the module's load");
    if (!LoadChannelModule(path, &target.module, error, errorSize)) return false;
  }
  WatchLoadedModule(target.module);
  target.facts.settingCount = 0;  // what a run's new instance saves, when the run sets them
  // Looks the operations up by the names and size learned earlier, so preparing a run calls no
  // InitDLL and makes no instance.
  ChannelClassByNames(target.module, facts.copyConstructor, facts.copyAssignment,
                      facts.instanceSize, target.type);
  return true;
}

void MakeFuzzDevice(bool stencilBuffer) {
  // Must come before the device is made: the local below is destroyed as the function returns, and
  // its device is then kept for the run.
  KeepDevicesForReuse(true);
  StandInDirectGraphics made(FuzzDeviceSettings(stencilBuffer));
}

GraphicsSettings FuzzDeviceSettings(bool stencilBuffer) {
  GraphicsSettings settings;
  settings.width = settings.height = 8;
  settings.hasStencilBuffer = stencilBuffer;
  return settings;
}
