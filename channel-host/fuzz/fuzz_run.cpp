// The step executor of a fuzz run: the host's calls a step makes, in the run's process, each
// followed by the rules that every module holds.
#include "channel-host/fuzz/fuzz_run.h"

#include <stdarg.h>
#include <string.h>

#include "channel-host/fuzz/fuzz_damage.h"
#include "channel-host/fuzz/fuzz_step_rules.h"
#include "channel-host/harness/channel_rules/block_override.h"
#include "channel-host/harness/channel_rules/channel_likeness.h"
#include "channel-host/harness/channel_rules/host_call.h"
#include "channel-host/harness/channel_rules/saved_channel.h"
#include "channel-host/harness/device/missing_device.h"
#include "channel-host/harness/heap/guarded_heap.h"
#include "channel-host/harness/heap/heap_in_use.h"
#include "channel-host/harness/heap/module_heap.h"
#include "channel-host/harness/host_state/host_state.h"
#include "channel-host/harness/realtime/realtime_watch.h"
#include "host/direct_graphics.h"
#include "veltrane/base/format_text.h"
#include "veltrane/engine/engine_control.h"
#include "veltrane/engine/ozm_list.h"
#include "veltrane/engine/standin_value.h"
#include "veltrane/graphics/standin_direct_graphics.h"
#include "veltrane/journal/journal.h"

namespace {

unsigned runPlace = FuzzInSteps;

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
  FuzzHost(FuzzTarget& target, const FuzzSequence& sequence, FuzzOutcome& outcome, FuzzShown* shown)
      : target(target),
        sequence(sequence),
        outcome(outcome),
        shown(shown),
        graphics(FuzzDeviceSettings(sequence.stencilBuffer)) {}
  FuzzHost(const FuzzHost&) = delete;
  FuzzHost& operator=(const FuzzHost&) = delete;

  void Run(FuzzTrace* trace);

 private:
  void Do(const FuzzStep& step);
  void InitDll(Ozm_Channel*& channel);
  // InitDLL with the module's heap refusing every allocation, as validate's init-dll asks it.
  void InitDllWithoutMemory(Ozm_Channel*& channel);
  void Pass(Ozm_Channel* channel, bool newFrame);
  void Load(Ozm_Channel* channel, const FuzzStep& step);
  // The step's setting, each byte of its block the step's, loaded into the channel.
  void Set(Ozm_Channel* channel, const FuzzStep& step);
  bool Save(Ozm_Channel* channel, FileBytes& file);
  void Connect(Ozm_Channel* channel, int slot, StandInValue* value);
  void CheckCopy(const char* what, Ozm_Channel* made, const ChannelLikeness& expected);
  // `channel` as the host sees it, saved outside the journal.
  void See(Ozm_Channel* channel, ChannelLikeness& seen);
  void DeleteEverything();
  // What step `index` showed the host, into `shown`.
  void See(int index, const FuzzStep& step);
  // The first rule broken is the run's outcome; those after it are not checked.
  void Fail(const FuzzFault& fault);
  void Fail(const char* rule, const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 3, 4)))
#endif
      ;

  FuzzTarget& target;
  const FuzzSequence& sequence;
  FuzzOutcome& outcome;
  FuzzShown* shown;
  StandInDirectGraphics graphics;
  Ozm_Channel* instances[MaxFuzzInstances] = {};
  // Children are never deleted before the run ends: a copy holds its source's children too.
  StandInValue* values[MaxFuzzSteps] = {};
  int valueCount = 0;
  FileBytes* saved = nullptr;
  bool deviceAvailable = true;
  Ozm_List dependencies;  // what an instance declares, once one could be made
  bool knowsDependencies = false;
  bool starvedBefore = false;  // an InitDLL was given no memory since the last that had it
  int declaredSlots = 0;       // the child slots an instance made before the run declares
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

void FuzzHost::Fail(const FuzzFault& fault) {
  Fail(fault.rule, "%s", fault.observed);
}

void FuzzHost::Run(FuzzTrace* trace) {
  // A device the host cannot make is its own failure, not the module's: no rule is broken.
  if (!graphics.Device()) {
    outcome.failed = true;
    outcome.rule[0] = '\0';
    char why[sizeof outcome.observed];
    DescribeMissingDevice(graphics.Error(), why, sizeof why);
    FormatText(outcome.observed, sizeof outcome.observed, "a run %s", why);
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
    Ozm_Channel* declaring = nullptr;
    {
      InHostCall call("InitDLL");
      declaring = target.module.initDll();
    }
    if (declaring) {
      InHostCall call("DoDependencyInit");
      declaring->DoDependencyInit(&dependencies);
      declaredSlots = declaring->GetChildCreationCount();
    }
    // Only a run that sets them saves a new instance for them.
    if (declaring && SetsSettings(sequence)) {
      NameSavedSettings(declaring, target.module.getType()->primaryGuid, target.facts);
    }
    knowsDependencies = declaring != nullptr;
    InHostCall call("the deleting destructor");
    delete declaring;
  }
  const long heapBefore = HeapInUse();
  const unsigned long allocationsBefore = ModuleAllocations();
  const HostState* before = &start;
  FuzzFault fault;
  for (int i = 0; i < sequence.count && !outcome.failed; ++i) {
    ++outcome.stepsRun;
    JournalReset();
    Do(sequence.steps[i]);
    if (shown) See(i, sequence.steps[i]);
    HostState& after = states[before == &states[1] ? 2 : 1];
    after.Take(target.wholeStateEachStep);
    if (BrokeHostState(*before, after, "", fault)) Fail(fault);
    before = &after;
    if (knowsDependencies && BrokeDeclarations(dependencies, declaredSlots, fault)) Fail(fault);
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
  if (BrokeHostState(target.wholeStateEachStep ? *before : start, end,
                     ", seen once every instance was deleted at the run's end", fault)) {
    outcome.seenAtRunEnd = !target.wholeStateEachStep;
    Fail(fault);
    return;
  }
  lastRunEnd = end;
  lastRunEndKnown = true;
  if (BrokeFreesOnDelete(heapBefore, HeapInUse(), allocationsBefore, fault)) Fail(fault);
}

void FuzzHost::See(int index, const FuzzStep& step) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  const auto add = [&hash](const unsigned char* bytes, size_t size) {
    for (size_t b = 0; b < size; ++b) hash = (hash ^ bytes[b]) * 1099511628211ull;
  };
  const int clear = FindJournalRecord(JournaledCall::Clear);
  const char* line = clear >= 0 ? JournalLine(clear) : "";
  add(reinterpret_cast<const unsigned char*>(line), strlen(line));
  if (step.operation == OpSave && saved) add(saved->bytes, saved->size);
  shown->steps[index] = hash;
  shown->count = index + 1;
  if (index == shown->kept) FormatText(shown->clear, sizeof shown->clear, "%s", line);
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
  FuzzFault fault;
  if (BrokePass(PassSeen{allocations, blockingCall, deviceAvailable, sequence.stencilBuffer},
                fault)) {
    Fail(fault);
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

void FuzzHost::Load(Ozm_Channel* channel, const FuzzStep& step) {
  FileBytes damaged;
  if (!DamageSave(*saved, step, damaged)) return;
  bool accepted = false;
  const bool loaded = LoadFromBytes(channel, damaged, &accepted);
  const bool intact = step.value == DamageNone;
  FuzzFault fault;
  if (BrokeLoad(intact, loaded, accepted, fault)) {
    Fail(fault);
    return;
  }
  FileBytes again;
  char why[160];
  const bool savedAgain =
      SaveToBytes(channel, target.module.getType()->primaryGuid, again, why, sizeof why);
  if (BrokeResave(intact, savedAgain ? nullptr : why, again, *saved, fault)) Fail(fault);
}

void FuzzHost::Set(Ozm_Channel* channel, const FuzzStep& step) {
  const FuzzSetting& setting = target.facts.settings[step.slot];
  unsigned char payload[MaxFuzzSettingSize];
  SettingPayload(step, payload, setting.size);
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
  FuzzFault fault;
  if (BrokeCopies(what, made, target.module.getType()->primaryGuid, expected, fault)) Fail(fault);
}

void FuzzHost::InitDll(Ozm_Channel*& channel) {
  const bool afterStarved = starvedBefore;
  if (afterStarved) EnterFuzzRunPlace(FuzzInInitDllCheck);
  {
    InHostCall call("InitDLL");
    channel = target.module.initDll();
  }
  if (afterStarved) EnterFuzzRunPlace(FuzzInSteps);
  starvedBefore = false;
  FuzzFault fault;
  if (BrokeInitDll(channel, afterStarved, fault)) Fail(fault);
}

void FuzzHost::InitDllWithoutMemory(Ozm_Channel*& channel) {
  // Where allocations cannot be made to fail (under the address sanitizer) the step is none.
  if (!ModuleHeap::CanFail()) return;
  EnterFuzzRunPlace(FuzzInInitDllCheck);
  {
    ModuleHeap heap(target.module, ModuleHeap::Failing);
    InHostCall call("InitDLL");
    channel = target.module.initDll();
  }
  EnterFuzzRunPlace(FuzzInSteps);
  // An instance made without the heap (a static pool, say) is the module's own business, as
  // validate holds too: only a crash here, or what the next InitDLL does, breaks the rule.
  starvedBefore = true;
}

void FuzzHost::Do(const FuzzStep& step) {
  Ozm_Channel*& channel = instances[step.instance];
  // Only a copy's or an assignment's `source` is an instance: a setting's holds its value.
  const bool copying = step.operation == OpCopy || step.operation == OpAssign;
  Ozm_Channel* source = copying ? instances[step.source] : nullptr;
  switch (step.operation) {
    case OpInitDll:
      if (!channel) InitDll(channel);
      return;
    case OpInitDllNoMemory:
      if (!channel) InitDllWithoutMemory(channel);
      return;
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
      InHostCall call("DoDependencyInit");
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

const unsigned* FuzzRunPlace() {
  return &runPlace;
}

void EnterFuzzRunPlace(unsigned place) {
  __atomic_store_n(&runPlace, place, __ATOMIC_RELAXED);
}

void RunFuzzSequence(FuzzTarget& target, const FuzzSequence& sequence, FuzzTrace* trace,
                     FuzzOutcome& outcome, FuzzShown* shown) {
  outcome = FuzzOutcome();
  outcome.step = -1;
  ResetEngine();
  // Its children's room is too large for the stack the Windows target probes without help.
  FuzzHost* host = new FuzzHost(target, sequence, outcome, shown);
  host->Run(trace);
  delete host;
}
