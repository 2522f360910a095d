#include "channel-host/fuzz/fuzz_run.h"

#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "channel-host/harness/channel_rules/block_override.h"
#include "channel-host/harness/channel_rules/channel_likeness.h"
#include "channel-host/harness/channel_rules/host_call.h"
#include "channel-host/harness/channel_rules/journal_rules.h"
#include "channel-host/harness/channel_rules/saved_blocks.h"
#include "channel-host/harness/channel_rules/saved_channel.h"
#include "channel-host/harness/heap/guarded_heap.h"
#include "channel-host/harness/heap/heap_in_use.h"
#include "channel-host/harness/heap/module_heap.h"
#include "channel-host/harness/host_state/host_state.h"
#include "channel-host/harness/realtime/realtime_watch.h"
#include "host/direct_graphics.h"
#include "veltrane/base/format_text.h"
#include "veltrane/channel_file/channel_file_format.h"
#include "veltrane/engine/engine_control.h"
#include "veltrane/engine/ozm_list.h"
#include "veltrane/engine/standin_value.h"
#include "veltrane/graphics/standin_direct_graphics.h"
#include "veltrane/journal/journal.h"

namespace {

GraphicsSettings FuzzDeviceSettings(bool stencilBuffer) {
  GraphicsSettings settings;
  settings.width = settings.height = 8;
  settings.hasStencilBuffer = stencilBuffer;
  return settings;
}

// What a module shows goes into the journal, which the rules read and --trace prints.
void KeepMessageInJournal(const char*) {}

// The settings `channel` saves, as a setting step sets them.
void NameSavedSettings(Ozm_Channel* channel, const GUID& typeGuid, FuzzModuleFacts& facts) {
  facts.settingCount = 0;
  FileBytes saved;
  char why[160];
  if (!SaveToBytes(channel, typeGuid, saved, why, sizeof why)) return;
  SavedBlock block;
  for (unsigned long offset = FirstSavedBlock();
       facts.settingCount < MaxFuzzSettings && ReadSavedBlock(saved, offset, &block);
       offset = block.next) {
    bool settable = !IsBaseBlock(block) && block.size >= 1 && block.size <= MaxFuzzSettingSize;
    for (const char* c = block.tag; settable && *c; ++c)
      settable = *c > ' ' && *c <= '~' && *c != '=';
    for (int i = 0; settable && i < facts.settingCount; ++i) {
      settable = strcmp(facts.settings[i].tag, block.tag) != 0;
    }
    if (!settable) continue;
    FuzzSetting& setting = facts.settings[facts.settingCount++];
    memcpy(setting.tag, block.tag, sizeof setting.tag);
    setting.size = block.size;
  }
}

bool SetsSettings(const FuzzSequence& sequence) {
  for (int i = 0; i < sequence.count; ++i) {
    if (sequence.steps[i].operation == OpSetting) return true;
  }
  return false;
}

// In a process of many runs, the whole host state at the last run's end, where the next run
// begins: a run that changed it failed and was its process's last. Each run takes the quick part
// anew, which a device made between runs may change (a Direct3D device sets the x87 precision).
HostState lastRunEnd;
bool lastRunEndKnown = false;

// Everything one run has made; given back at its end.
class FuzzHost {
 public:
  FuzzHost(FuzzTarget& target, const FuzzSequence& sequence, FuzzOutcome& outcome)
      : target(target),
        sequence(sequence),
        outcome(outcome),
        graphics(FuzzDeviceSettings(sequence.stencilBuffer)) {}
  FuzzHost(const FuzzHost&) = delete;
  FuzzHost& operator=(const FuzzHost&) = delete;

  void Run(FuzzTrace* trace);

 private:
  void Do(const FuzzStep& step);
  void Pass(Ozm_Channel* channel, bool newFrame);
  void Load(Ozm_Channel* channel, const FuzzStep& step);
  // The step's setting, each byte of its block the step's, loaded into the channel.
  void Set(Ozm_Channel* channel, const FuzzStep& step);
  bool Damaged(const FuzzStep& step, FileBytes& damaged);
  bool Save(Ozm_Channel* channel, FileBytes& file);
  void Connect(Ozm_Channel* channel, int slot, StandInValue* value);
  // A copy's rules: no lookup, no message, and the name, slots and saved bytes of `expected`.
  void CheckCopy(const char* what, Ozm_Channel* made, const ChannelLikeness& expected);
  // `channel` as the host sees it, saved outside the journal.
  void See(Ozm_Channel* channel, ChannelLikeness& seen);
  void DeleteEverything();
  void Fail(const char* rule, const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 3, 4)))
#endif
      ;

  FuzzTarget& target;
  const FuzzSequence& sequence;
  FuzzOutcome& outcome;
  StandInDirectGraphics graphics;
  Ozm_Channel* instances[MaxFuzzInstances] = {};
  // Children are never deleted before the run ends: a copy holds its source's children too.
  StandInValue* values[MaxFuzzSteps] = {};
  int valueCount = 0;
  FileBytes* saved = nullptr;
  bool deviceAvailable = true;
  Ozm_List dependencies;  // what an instance declares, once one could be made
  bool knowsDependencies = false;
  int declaredSlots = 0;  // the child slots an instance made before the run declares
  // At the run's start, and after one step and the next, taken in turn.
  HostState states[3];
};

void FuzzHost::Fail(const char* rule, const char* format, ...) {
  if (outcome.failed) return;
  outcome.failed = true;
  outcome.step = outcome.stepsRun - 1;
  FormatText(outcome.rule, sizeof outcome.rule, "%s", rule);
  va_list arguments;
  va_start(arguments, format);
  FormatTextV(outcome.observed, sizeof outcome.observed, format, arguments);
  va_end(arguments);
}

void FuzzHost::Run(FuzzTrace* trace) {
  if (!graphics.Device()) {
    Fail("device", "no device for the run: %s", graphics.Error());
    return;
  }
  ShareChannel(DirectGraphicsTypeGuid, &graphics);
  JournalSetRecording(true);
  if (trace) trace->Reserve(FuzzTraceRoom);
  // The instance made for its dependencies counts as part of the first step.
  HostState& start = states[0];
  if (!target.wholeStateEachStep && lastRunEndKnown) {
    start = lastRunEnd;
    start.TakeQuickPart();
  } else {
    start.Take(true);
  }
  {
    JournalPause pause;
    Ozm_Channel* declaring = target.module.initDll();
    if (declaring) declaring->DoDependencyInit(&dependencies);
    if (declaring) declaredSlots = declaring->GetChildCreationCount();
    // Only a run that sets them saves a new instance for them.
    if (declaring && SetsSettings(sequence)) {
      NameSavedSettings(declaring, target.module.getType()->primaryGuid, target.facts);
    }
    knowsDependencies = declaring != nullptr;
    delete declaring;
  }
  const long heapBefore = HeapInUse();
  const unsigned long allocationsBefore = ModuleAllocations();
  const HostState* before = &start;
  char changed[192];
  for (int i = 0; i < sequence.count && !outcome.failed; ++i) {
    ++outcome.stepsRun;
    JournalReset();
    Do(sequence.steps[i]);
    HostState& after = states[before == &states[1] ? 2 : 1];
    after.Take(target.wholeStateEachStep);
    if (before->Differs(after, changed, sizeof changed)) {
      Fail("leaves-host-state", "%s", changed);
    }
    before = &after;
    const int undeclared = knowsDependencies ? UndeclaredLookup(dependencies) : -1;
    const int read = knowsDependencies ? UndeclaredChildRead(declaredSlots) : -1;
    if (undeclared >= 0) {
      char type[GuidTextSize];
      FormatGuid(JournalRecordAt(undeclared).lookup.type, type);
      Fail("dependencies-cover-lookups", "a lookup of %s, which DoDependencyInit does not declare",
           type);
    } else if (read >= 0) {
      Fail("child-slots-cover-reads", "a read of child slot %d, which is not declared (%s)",
           JournalRecordAt(read).child.slot, JournalLine(read));
    }
    if (trace) {
      char line[160];
      FormatFuzzStep(sequence.steps[i], target.facts, line, sizeof line);
      trace->Line("%s", line);
      for (int j = 0; j < JournalRecordCount(); ++j) trace->Line("  %s", JournalLine(j));
    }
  }
  JournalSetRecording(false);
  if (outcome.failed) return;
  DeleteEverything();
  // Against the state after the last step, or where that was taken in part, the run's start.
  HostState& end = states[before == &states[1] ? 2 : 1];
  end.Take(true);
  if ((target.wholeStateEachStep ? *before : start).Differs(end, changed, sizeof changed)) {
    outcome.seenAtRunEnd = !target.wholeStateEachStep;
    Fail("leaves-host-state", "%s, seen once every instance was deleted at the run's end", changed);
    return;
  }
  lastRunEnd = end;
  lastRunEndKnown = true;
  const long heapAfter = HeapInUse();
  if (heapBefore < 0 || heapAfter <= heapBefore) return;
  // The module's blocks, told by their size and the call they were taken during, where the watch
  // followed them.
  char blocks[160];
  if (const int kept = LiveBlocksSince(allocationsBefore, blocks, sizeof blocks)) {
    Fail("virtual-delete", "%d heap block%s not given back once every instance was deleted: %s",
         kept, kept == 1 ? "" : "s", blocks);
  } else {
    Fail("virtual-delete", "%ld bytes of the heap not given back once every instance was deleted",
         heapAfter - heapBefore);
  }
}

void FuzzHost::DeleteEverything() {
  for (Ozm_Channel*& channel : instances) {
    InHostCall call("the deleting destructor");
    delete channel;
    channel = nullptr;
  }
  while (valueCount > 0) delete values[--valueCount];
  delete saved;
  saved = nullptr;
  ShareChannel(DirectGraphicsTypeGuid, nullptr);
}

void FuzzHost::Connect(Ozm_Channel* channel, int slot, StandInValue* value) {
  JournalPause pause;
  channel->ConnectChild(slot, value);
}

void FuzzHost::Pass(Ozm_Channel* channel, bool newFrame) {
  if (newFrame) BeginFrame();
  size_t allocations = 0;
  const char* blockingCall = nullptr;
  {
    RealTimeWatch watch(target.module);
    ModuleHeap heap(target.module, ModuleHeap::Counting);
    InPass call;
    channel->CallChannel();
    allocations = heap.Allocations();
    blockingCall = watch.FirstCall();
  }
  const char* fault = nullptr;
  int clear = -1;
  const int clears = CountJournalRecords(JournaledCall::Clear);
  if (allocations > 0) {
    Fail("pass-allocates-nothing", "%lu heap allocations in a pass",
         static_cast<unsigned long>(allocations));
  } else if (blockingCall) {
    Fail("pass-real-time", "a pass called %s", blockingCall);
  } else if (!deviceAvailable && (clear = FindJournalRecord(JournaledCall::Clear)) >= 0) {
    Fail("pass-no-device", "a Clear without a device: %s", JournalLine(clear));
  } else if ((clear = ClearInRenderedFrame()) >= 0) {
    Fail("pass-frame-rendered", "a Clear in a frame already rendered: %s", JournalLine(clear));
  } else if ((clear = InvalidClear(sequence.stencilBuffer, &fault)) >= 0) {
    Fail("clear-arguments", "%s, on a device %s a stencil buffer: %s", fault,
         sequence.stencilBuffer ? "with" : "without", JournalLine(clear));
  } else if (clears > 1) {
    Fail("many-frames", "%d clears in one pass", clears);
  }
}

bool FuzzHost::Save(Ozm_Channel* channel, FileBytes& file) {
  char why[160];
  if (SaveToBytes(channel, target.module.getType()->primaryGuid, file, why, sizeof why)) {
    return true;
  }
  Fail("save-load-fixed-point", "%s", why);
  return false;
}

// The last save, damaged as the step says; false when the damage does not apply to it.
bool FuzzHost::Damaged(const FuzzStep& step, FileBytes& damaged) {
  const FileBytes& file = *saved;
  SavedBlock blocks[64];
  int blockCount = 0;
  for (unsigned long offset = FirstSavedBlock();
       blockCount < 64 && ReadSavedBlock(file, offset, &blocks[blockCount]);
       offset = blocks[blockCount++].next) {
  }
  const int chosen = blockCount ? step.at % blockCount : 0;
  const SavedBlock& block = blocks[chosen];
  const unsigned long start = blockCount ? block.payload - BlockHeaderSize : FirstSavedBlock();
  switch (step.value) {
    case DamageBitFlipped:
      if (!damaged.Append(file.bytes, file.size)) return false;
      damaged.bytes[(step.at / 8) % file.size] ^= static_cast<unsigned char>(1 << (step.at % 8));
      return true;
    case DamageTruncated:
      return damaged.Append(file.bytes, step.at % file.size);
    case DamageBlockResized:
      return blockCount && Rewrite(file, start, block, true,
                                   (block.size + 1 + step.at % 7) * (step.at % 2 ? 2 : 1), damaged);
    case DamageBlockEmptied:
      return blockCount && Rewrite(file, start, block, true, 0, damaged);
    case DamageBlockDropped:
      return blockCount && Rewrite(file, start, block, false, 0, damaged);
    case DamageBlockDuplicated:
      return blockCount &&
             InsertBlocks(file, block.next, file.bytes + start, block.next - start, damaged);
    case DamageUnknownTag: {
      const unsigned char unknown[BlockHeaderSize + 1] = {'Q', 'Z', 'X', 'J', 1, 0, 0, 0, 0x5A};
      return InsertBlocks(file, start, unknown, sizeof unknown, damaged);
    }
    default:
      return damaged.Append(file.bytes, file.size);
  }
}

void FuzzHost::Load(Ozm_Channel* channel, const FuzzStep& step) {
  FileBytes damaged;
  if (!Damaged(step, damaged)) return;
  bool accepted = false;
  const bool loaded = LoadFromBytes(channel, damaged, &accepted);
  const bool intact = step.value == DamageNone;
  FileBytes again;
  char why[160];
  if (intact && !loaded) {
    Fail("save-load-fixed-point", "loading what was saved %s",
         accepted ? "returned false" : "was rejected by the host");
  } else if (!SaveToBytes(channel, target.module.getType()->primaryGuid, again, why, sizeof why)) {
    Fail(intact ? "save-load-fixed-point" : "damaged-files", "then saving it: %s", why);
  } else if (intact &&
             (again.size != saved->size || memcmp(again.bytes, saved->bytes, again.size) != 0)) {
    Fail("save-load-fixed-point", "saving what was loaded gave %lu bytes, saved %lu, not the same",
         again.size, saved->size);
  }
}

void FuzzHost::Set(Ozm_Channel* channel, const FuzzStep& step) {
  const FuzzSetting& setting = target.facts.settings[step.slot];
  unsigned char payload[MaxFuzzSettingSize];
  memset(payload, step.at & 0xFF, setting.size);
  BlockOverride block;
  memcpy(block.tag, setting.tag, sizeof block.tag);
  block.payload = payload;
  block.size = setting.size;
  char why[160];
  if (LoadWithBlocks(channel, target.module.getType()->primaryGuid, &block, 1, why, sizeof why) ==
      OverrideLoad::SaveFailed) {
    Fail("save-load-fixed-point", "%s", why);
  }
}

void FuzzHost::See(Ozm_Channel* channel, ChannelLikeness& seen) {
  JournalPause pause;
  SeeChannel(channel, target.module.getType()->primaryGuid, seen);
}

void FuzzHost::CheckCopy(const char* what, Ozm_Channel* made, const ChannelLikeness& expected) {
  if (const int lookup = FindJournalRecord(JournaledCall::GetSharedChannel); lookup >= 0) {
    Fail("copies", "%s made a lookup: %s", what, JournalLine(lookup));
    return;
  }
  if (const int message = FindJournalRecord(JournaledCall::ShowDebugMessage); message >= 0) {
    Fail("copies", "%s showed %s", what, JournalLine(message));
    return;
  }
  ChannelLikeness seen;
  See(made, seen);
  char differs[160];
  if (LikenessDiffers(expected, seen, differs, sizeof differs)) {
    Fail("copies", "%s %s", what, differs);
  }
}

void FuzzHost::Do(const FuzzStep& step) {
  Ozm_Channel*& channel = instances[step.instance];
  Ozm_Channel* source = instances[step.source];
  switch (step.operation) {
    case OpInitDll: {
      if (channel) return;
      {
        InHostCall call("InitDLL");
        channel = target.module.initDll();
      }
      const int failed = FailedLookups(), messages = ModuleMessages();
      if (!channel) {
        Fail("init-dll", "InitDLL gave null");
      } else if (messages > failed) {
        Fail("no-service", "%d message%s for %d failed lookup%s", messages,
             messages == 1 ? "" : "s", failed, failed == 1 ? "" : "s");
      }
      return;
    }
    case OpSetting:
      if (channel && step.slot < target.facts.settingCount) Set(channel, step);
      return;
    case OpDevice:
      deviceAvailable = step.flag;
      graphics.SetDeviceAvailable(deviceAvailable);
      return;
    case OpService:
      ShareChannel(DirectGraphicsTypeGuid, step.flag ? &graphics : nullptr);
      return;
    case OpCopy: {
      if (channel || !source) return;
      channel = CopyOf(target.type, source);
      if (!channel) return;
      ChannelLikeness expected;
      See(source, expected);
      CheckCopy("copy construction", channel, expected);
      return;
    }
    default:
      break;
  }
  if (!channel) return;
  switch (step.operation) {
    case OpDependencyInit: {
      Ozm_List declared;
      channel->DoDependencyInit(&declared);
      break;
    }
    case OpConnect:
      values[valueCount] = new StandInValue(FuzzValue(step.value));
      Connect(channel, step.slot, values[valueCount++]);
      break;
    case OpDisconnect:
      Connect(channel, step.slot, nullptr);
      break;
    case OpPass:
      Pass(channel, step.flag);
      break;
    case OpSave: {
      FileBytes* made = new FileBytes;
      if (Save(channel, *made)) {
        delete saved;
        saved = made;
      } else {
        delete made;
      }
      break;
    }
    case OpLoad:
      if (saved) Load(channel, step);
      break;
    case OpAssign: {
      if (!source || !target.type.assign) return;
      // Assigned to itself, an instance must be as it was.
      ChannelLikeness before;
      if (source == channel) See(channel, before);
      Assign(target.type, channel, source);
      if (source != channel) See(source, before);
      CheckCopy(source == channel ? "assignment to itself" : "assignment", channel, before);
      break;
    }
    case OpDelete: {
      InHostCall call("the deleting destructor");
      delete channel;
      channel = nullptr;
      break;
    }
    default:
      break;
  }
}

}  // namespace

bool LearnFuzzFacts(const char* path, FuzzModuleFacts& facts, char* error, size_t errorSize) {
  facts = FuzzModuleFacts();
  SetDebugMessageReceiver(KeepMessageInJournal);
  ChannelModule module;
  if (!LoadChannelModule(path, &module, error, errorSize)) return false;
  GraphicsSettings settings;
  settings.width = settings.height = 8;
  StandInDirectGraphics graphics(settings);
  ShareChannel(DirectGraphicsTypeGuid, &graphics);
  ChannelClass type;
  char why[200];
  if (FindChannelClass(path, module, type, why, sizeof why)) {
    // A copy is made only in room of an instance's size.
    if (type.instanceSize) {
      FormatText(facts.copyConstructor, sizeof facts.copyConstructor, "%s", type.constructorName);
    }
    FormatText(facts.copyAssignment, sizeof facts.copyAssignment, "%s", type.assignmentName);
    facts.instanceSize = static_cast<unsigned long>(type.instanceSize);
  }
  Ozm_Channel* first = module.initDll();
  ShareChannel(DirectGraphicsTypeGuid, nullptr);
  if (!first) {
    FormatText(error, errorSize, "InitDLL gave no instance to learn the module's child slots from");
    return false;
  }
  const int slots = first->GetChildCreationCount();
  facts.slotCount = slots < 0 ? 0 : slots > MaxFuzzSlots ? MaxFuzzSlots : slots;
  NameSavedSettings(first, module.getType()->primaryGuid, facts);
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
  GuardLoadedModule(target.module);
  target.facts.settingCount = 0;  // what a run's new instance saves, when the run sets them
  ChannelClassByNames(target.module, facts.copyConstructor, facts.copyAssignment,
                      facts.instanceSize, target.type);
  return true;
}

void MakeFuzzDevice(bool stencilBuffer) {
  KeepDevicesForReuse(true);
  StandInDirectGraphics made(FuzzDeviceSettings(stencilBuffer));
}

void FuzzTrace::Reserve(size_t bytes) {
  char* reserved = static_cast<char*>(realloc(text, bytes));
  if (!reserved) return;
  text = reserved;
  room = bytes;
  fixed = true;
}

void FuzzTrace::Append(const char* bytes, size_t count) {
  if (count == 0) return;  // an empty trace comes as no bytes at all
  if (size + count + 1 > room && fixed) return;
  if (size + count + 1 > room) {
    const size_t grown = (size + count + 1) * 2;
    char* more = static_cast<char*>(realloc(text, grown));
    if (!more) return;
    text = more;
    room = grown;
  }
  memcpy(text + size, bytes, count);
  size += count;
  text[size] = '\0';
}

void FuzzTrace::Line(const char* format, ...) {
  char line[256];
  va_list arguments;
  va_start(arguments, format);
  FormatTextV(line, sizeof line - 1, format, arguments);
  va_end(arguments);
  const size_t length = strlen(line);
  line[length] = '\n';
  Append(line, length + 1);
}

void RunFuzzSequence(FuzzTarget& target, const FuzzSequence& sequence, FuzzTrace* trace,
                     FuzzOutcome& outcome) {
  outcome = FuzzOutcome();
  outcome.step = -1;
  ResetEngine();
  // Its children's room is too large for the stack the Windows target probes without help.
  FuzzHost* host = new FuzzHost(target, sequence, outcome);
  host->Run(trace);
  delete host;
}
