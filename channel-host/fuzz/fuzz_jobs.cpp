// The fuzzer's work in processes of its own: learning the module's facts, and running sequences.
#include "channel-host/fuzz/fuzz_jobs.h"

#include <stdlib.h>
#include <string.h>

#include "channel-host/fuzz/fuzz_coverage.h"
#include "channel-host/fuzz/fuzz_fills.h"
#include "channel-host/harness/heap/heap_in_use.h"
#include "channel-host/harness/isolation/interrupts.h"
#include "channel-host/harness/lifetime/module_unload.h"
#include "channel-host/harness/lifetime/thread_watch.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/shown_text.h"

namespace {

const int StepBytes = static_cast<int>(StepRecordBytes);
// The search's runs compared under two fills: the first, and one in this many after it.
const long FillComparisonEvery = 8;
// A sequence as a run process's input: its seed (8 bytes, little-endian), a byte of flags (bit 0:
// the device has a stencil buffer; bit 1: the run is compared under two fills), and its steps.
const size_t SequenceHeaderBytes = 9;
const size_t MaxSequenceBytes = SequenceHeaderBytes + static_cast<size_t>(MaxFuzzSteps) * StepBytes;
static_assert(MaxSequenceBytes <= MaxIsolatedInput, "a whole sequence fits in a task's input");

// A run process's words, in order.
enum RunWord {
  WordPath,
  WordSlotCount,
  WordConstructor,
  WordAssignment,
  WordInstanceSize,
  WordTrace,
  WordHostState,
  WordCoverage,
  WordRunsPerProcess,
  RunWords
};

// A step read back; false for bytes no step has.
bool StepFromBytes(const unsigned char* bytes, FuzzStep& step) {
  step.operation = static_cast<FuzzOperation>(bytes[0]);
  step.instance = bytes[1];
  step.source = bytes[2];
  step.slot = bytes[3];
  step.value = bytes[4];
  step.flag = bytes[5];
  step.at = static_cast<uint16_t>(bytes[6] | bytes[7] << 8);
  if (step.operation == OpSetting) {
    const int width = SettingValueWidth(step);
    return step.instance < MaxFuzzInstances && step.slot < MaxFuzzSlots &&
           (width == 1 || width == 2 || width == 4);
  }
  const bool value =
      step.operation == OpLoad ? step.value < FuzzDamageCount : step.value < FuzzValueCount;
  return step.operation < FuzzOperationCount && step.instance < MaxFuzzInstances &&
         step.source < MaxFuzzInstances && step.slot < MaxFuzzSlots && value;
}

size_t EncodeSequence(const FuzzSequence& sequence, bool comparingFills, unsigned char* bytes) {
  for (int b = 0; b < 8; ++b) bytes[b] = static_cast<unsigned char>(sequence.seed >> (8 * b));
  bytes[8] =
      static_cast<unsigned char>((sequence.stencilBuffer ? 1 : 0) | (comparingFills ? 2 : 0));
  for (int i = 0; i < sequence.count; ++i) {
    StepToRecord(sequence.steps[i], bytes + SequenceHeaderBytes + i * StepBytes);
  }
  return SequenceHeaderBytes + static_cast<size_t>(sequence.count) * StepBytes;
}

bool DecodeSequence(const unsigned char* bytes, size_t size, FuzzSequence& sequence,
                    bool& comparingFills) {
  if (size < SequenceHeaderBytes || size > MaxSequenceBytes ||
      (size - SequenceHeaderBytes) % StepBytes != 0 || bytes[8] > 3) {
    return false;
  }
  sequence.seed = 0;
  for (int b = 0; b < 8; ++b) sequence.seed |= static_cast<uint64_t>(bytes[b]) << (8 * b);
  sequence.stencilBuffer = (bytes[8] & 1) != 0;
  comparingFills = (bytes[8] & 2) != 0;
  sequence.count = static_cast<int>((size - SequenceHeaderBytes) / StepBytes);
  for (int i = 0; i < sequence.count; ++i) {
    if (!StepFromBytes(bytes + SequenceHeaderBytes + i * StepBytes, sequence.steps[i])) {
      return false;
    }
  }
  return true;
}

// What a run may leave in its process that would colour the next run there, but for the host
// state, which a run that changed it fails for. Threads are counted as the thread watch sees
// their starts where it can (on Windows, where counting the process's threads asks the system
// for every thread there is); natively by the process's threads.
struct Leftovers {
  long heapInUse;
  int threads;

  static Leftovers Now(const ThreadStarts& starts) {
    return {HeapInUse(), ThreadStarts::CanSee() ? starts.Count() : RunningThreads()};
  }
  bool Remain(const Leftovers& before) const {
    return heapInUse != before.heapInUse || threads != before.threads;
  }
};

// The outcome, the run's coverage and the trace after them; `last` ends the process once sent.
void SendOutcome(const FuzzOutcome& outcome, const FuzzCoverageReport* coverage,
                 const FuzzTrace* trace, bool last) {
  static unsigned char answer[sizeof(FuzzOutcome) + FuzzCoverageRoom];
  memcpy(answer, &outcome, sizeof outcome);
  FuzzCoverageReport none = FuzzCoverageReport();
  size_t size =
      sizeof outcome + EncodeCoverage(coverage ? *coverage : none, answer + sizeof outcome);
  const size_t traced = trace ? trace->size : 0;
  unsigned char* bytes = traced ? static_cast<unsigned char*>(malloc(size + traced)) : nullptr;
  const void* sent = answer;
  if (bytes) {
    memcpy(bytes, answer, size);
    memcpy(bytes + size, trace->text, traced);
    sent = bytes;
    size += traced;
  }
  if (last) SendIsolatedResult(sent, size);
  AnswerIsolatedTask(sent, size);
  free(bytes);
}

// The module unloaded under the watches, as where a host's process ends: what the unload left
// (a thread, the host state changed) fails `outcome`, after its `steps`; a crash or a hang there
// ends the process marked as unloading.
void UnloadAfterRuns(ChannelModule& module, int steps, FuzzOutcome& outcome) {
  EnterFuzzRunPlace(FuzzUnloadingModule);
  MarkIsolatedProgress(FuzzUnloadingModule);
  char left[sizeof outcome.observed];
  if (UnloadModuleWatched(&module, left, sizeof left)) return;
  outcome.failed = outcome.atUnload = true;
  outcome.step = outcome.stepsRun = steps;
  FormatText(outcome.rule, sizeof outcome.rule, "unload");
  FormatText(outcome.observed, sizeof outcome.observed, "%s", left);
}

void LearnFacts(int count, const char* const* words) {
  FuzzFactsResult result = {};
  if (count != 1) {
    FormatText(result.error, sizeof result.error, "a facts process started without a module");
  } else {
    ChannelModule module;
    result.loaded =
        LearnFuzzFacts(words[0], result.facts, module, result.error, sizeof result.error);
    FuzzOutcome unloaded = FuzzOutcome();
    if (result.loaded) UnloadAfterRuns(module, 0, unloaded);
    if (unloaded.failed) {
      result.loaded = false;
      FormatText(result.rule, sizeof result.rule, "%s", unloaded.rule);
      FormatText(result.error, sizeof result.error, "%s", unloaded.observed);
    }
  }
  SendIsolatedResult(&result, sizeof result);
}

// The words as RunInWorkers writes them, and sequence after sequence as input.
void RunSequences(int count, const char* const* words) {
  FuzzOutcome outcome = FuzzOutcome();
  outcome.failed = true;
  outcome.step = -1;
  FormatText(outcome.rule, sizeof outcome.rule, "entry-points");
  if (count != RunWords) {
    FormatText(outcome.observed, sizeof outcome.observed, "a run process started without a run");
    SendOutcome(outcome, nullptr, nullptr, true);
  }
  FuzzModuleFacts facts = FuzzModuleFacts();
  facts.slotCount = atoi(words[WordSlotCount]);
  if (strcmp(words[WordConstructor], "-")) {
    FormatText(facts.copyConstructor, sizeof facts.copyConstructor, "%s", words[WordConstructor]);
  }
  if (strcmp(words[WordAssignment], "-")) {
    FormatText(facts.copyAssignment, sizeof facts.copyAssignment, "%s", words[WordAssignment]);
  }
  facts.instanceSize = strtoul(words[WordInstanceSize], nullptr, 10);
  FuzzTarget target;
  const bool wholeStateEachStep = !strcmp(words[WordHostState], "each-step");
  if (!PrepareFuzzTarget(words[WordPath], facts, wholeStateEachStep, target, outcome.observed,
                         sizeof outcome.observed)) {
    SendOutcome(outcome, nullptr, nullptr, true);
  }
  WatchIsolatedStep(FuzzRunPlace());
  const ThreadStarts starts(target.module);
  const bool tracing = !strcmp(words[WordTrace], "trace");
  const int runsPerProcess = atoi(words[WordRunsPerProcess]);
  int runs = 0;
  RunCoverage coverage;
  const bool covered = !strcmp(words[WordCoverage], "coverage") && coverage.Attach(target.module);
  static FuzzCoverageReport report;
  static unsigned char input[MaxSequenceBytes];
  static FuzzSequence sequence;
  size_t size = 0;
  bool comparingFills = false;
  while (ReceiveIsolatedInput(input, sizeof input, &size)) {
    if (!DecodeSequence(input, size, sequence, comparingFills)) {
      FormatText(outcome.observed, sizeof outcome.observed, "a run process was given no run");
      SendOutcome(outcome, nullptr, nullptr, true);
    }
    MakeFuzzDevice(sequence.stencilBuffer);
    const Leftovers before = Leftovers::Now(starts);
    FuzzTrace trace;
    if (covered) coverage.Begin();
    if (comparingFills) {
      RunFuzzSequenceComparingFills(target, sequence, tracing ? &trace : nullptr, outcome);
    } else {
      RunFuzzSequence(target, sequence, tracing ? &trace : nullptr, outcome);
    }
    if (covered) coverage.End(report);
    // A process that failed, or that the run changed, runs no more: the next run would not
    // begin where a fresh process does. A trace takes heap of its own: one run a process.
    const bool last = outcome.failed || tracing || ++runs >= runsPerProcess ||
                      Leftovers::Now(starts).Remain(before);
    if (last && !outcome.failed) UnloadAfterRuns(target.module, sequence.count, outcome);
    SendOutcome(outcome, covered ? &report : nullptr, tracing ? &trace : nullptr, last);
  }
  // Retired: what it ran last, then the unload after it.
  static unsigned char kept[MaxSequenceBytes];
  AnswerIsolatedTask(kept, runs ? EncodeSequence(sequence, false, kept) : 0);
  FuzzOutcome unloaded = FuzzOutcome();
  UnloadAfterRuns(target.module, sequence.count, unloaded);
  SendOutcome(unloaded, nullptr, nullptr, true);
}

}  // namespace

const IsolatedWork fuzzFactsWork = {"fuzz-facts", LearnFacts};
const IsolatedWork fuzzRunWork = {"fuzz-run", RunSequences};

const char* RuleOfEnding(IsolatedEnding ending) {
  return ending == IsolatedTimedOut      ? "timeout"
         : ending == IsolatedOutOfMemory ? "out-of-memory"
         : ending == IsolatedInterrupted ? InterruptedRule
         : ending == IsolatedNotStarted  ? ""
                                         : "crash";
}

namespace {

// Whether a process ended without its answer for the module's doing: not an interrupt, nor a
// process channel-host could not make or feed.
bool ModulesEnding(const IsolatedOutcome& ended) {
  return ended.ending != IsolatedAnswered && ended.ending != IsolatedInterrupted &&
         RuleOfEnding(ended.ending)[0];
}

// The rule and what was seen of a process of the module's that gave no answer, by where it was
// (FuzzInInitDllCheck, FuzzUnloadingModule) and how it ended; at the unload, after its `steps`.
void NameEnding(const IsolatedOutcome& ended, int timeoutSeconds, int steps, FuzzOutcome& outcome) {
  const bool modules = ModulesEnding(ended);
  if (modules && ended.progress == FuzzUnloadingModule) {
    outcome.atUnload = true;
    outcome.step = outcome.stepsRun = steps;
    FormatText(outcome.rule, sizeof outcome.rule, "unload");
    DescribeUnloadEnding(ended, timeoutSeconds, outcome.observed, sizeof outcome.observed);
    return;
  }
  const bool initDll = modules && ended.progress == FuzzInInitDllCheck;
  FormatText(outcome.rule, sizeof outcome.rule, "%s",
             initDll ? "init-dll" : RuleOfEnding(ended.ending));
  FormatText(outcome.observed, sizeof outcome.observed, "%s",
             ended.ending == IsolatedAnswered ? "a result of another size" : ended.reason);
}

}  // namespace

bool LearnFactsIsolated(const char* path, int timeoutSeconds, FuzzFactsResult& result) {
  result = FuzzFactsResult();
  IsolationLimits limits;
  limits.timeoutSeconds = timeoutSeconds;
  const IsolatedOutcome outcome =
      RunIsolatedOnWord(fuzzFactsWork, path, &result, sizeof result, limits);
  if (outcome.ending == IsolatedAnswered && outcome.resultSize == sizeof result) {
    return result.loaded;
  }
  if (ModulesEnding(outcome)) {
    FuzzOutcome named = FuzzOutcome();
    NameEnding(outcome, timeoutSeconds, 0, named);
    FormatText(result.rule, sizeof result.rule, "%s", named.rule);
    FormatText(result.error, sizeof result.error, "%s", named.observed);
    return false;
  }
  FormatText(result.error, sizeof result.error, "%s: learning what the module declares: %s",
             ShownPath(path).text,
             outcome.ending == IsolatedAnswered ? "a result of another size" : outcome.reason);
  return false;
}

namespace {

// The run processes' words, shared by every task so that a process may serve one after another.
class RunProcessWords {
 public:
  RunProcessWords(const char* path, const FuzzModuleFacts& facts, bool tracing,
                  bool wholeStateEachStep, bool coverage, int runsPerProcess) {
    FormatText(runs, sizeof runs, "%d", runsPerProcess);
    FormatText(slotCount, sizeof slotCount, "%d", facts.slotCount);
    FormatText(instanceSize, sizeof instanceSize, "%lu", facts.instanceSize);
    words[WordPath] = path;
    words[WordSlotCount] = slotCount;
    words[WordConstructor] = facts.copyConstructor[0] ? facts.copyConstructor : "-";
    words[WordAssignment] = facts.copyAssignment[0] ? facts.copyAssignment : "-";
    words[WordInstanceSize] = instanceSize;
    words[WordTrace] = tracing ? "trace" : "quiet";
    words[WordHostState] = wholeStateEachStep ? "each-step" : "run-end";
    words[WordCoverage] = coverage ? "coverage" : "plain";
    words[WordRunsPerProcess] = runs;
  }
  const char* words[RunWords];

 private:
  char slotCount[16];
  char instanceSize[24];
  char runs[16];
};

FuzzRunEnding EndingOf(const IsolatedTask& task, const FuzzSequence& sequence, int timeoutSeconds,
                       FuzzTrace& trace, FuzzCoverageReport& coverage) {
  FuzzRunEnding ending = FuzzRunEnding();
  FuzzOutcome& outcome = ending.outcome;
  const IsolatedOutcome& ended = task.outcome;
  ending.runsBefore = ended.tasksBefore;
  const unsigned char* result = static_cast<const unsigned char*>(task.result);
  const size_t covered =
      ended.ending == IsolatedAnswered && ended.resultSize >= sizeof outcome
          ? DecodeCoverage(result + sizeof outcome, ended.resultSize - sizeof outcome, coverage)
          : 0;
  if (covered) {
    memcpy(&outcome, task.result, sizeof outcome);
    ending.ownFailure =
        outcome.failed && !outcome.rule[0];  // the run broke no rule of the module's
    const size_t told = sizeof outcome + covered;
    trace.Append(reinterpret_cast<const char*>(result) + told, ended.resultSize - told);
    if (coverage.edgeCount) ending.coverage = &coverage;
    return ending;
  }
  outcome.failed = true;
  outcome.step = -1;
  outcome.stepsRun = sequence.count;
  ending.ownFailure = ended.ending == IsolatedNotStarted;
  NameEnding(ended, timeoutSeconds, sequence.count, outcome);
  return ending;
}

// A process retired: its last sequence, from its answer to the first task, and the unload's
// ending, from the second; told only when the unload broke a rule.
struct Retirement {
  IsolatedTask kept;
  IsolatedTask unloaded;
  unsigned char keptRoom[MaxSequenceBytes];
  unsigned char unloadedRoom[sizeof(FuzzOutcome) + FuzzCoverageRoom];
  FuzzSequence sequence;
  bool known;  // its last sequence came
  Retirement* next;
};

// A run on its way: its task, its input and its ending until the runs before it are told.
struct RunSlot {
  IsolatedTask task;
  FuzzSequence sequence;
  unsigned char input[MaxSequenceBytes];
  bool done;
  FuzzRunEnding ending;
  FuzzTrace trace;
  FuzzCoverageReport coverage;
};

// Hands the stream's runs to process isolation and tells their endings in the order of the runs.
class RunRing {
 public:
  RunRing(const FuzzRunStream& stream, const RunProcessWords& words, int size, bool tracing,
          bool everyRunComparesFills, int timeoutSeconds)
      : stream(stream),
        words(words),
        size(size),
        timeoutSeconds(timeoutSeconds),
        everyRunComparesFills(everyRunComparesFills),
        slots(new RunSlot[size]) {
    for (int i = 0; i < size; ++i) {
      IsolatedTask& task = slots[i].task;
      task.work = &fuzzRunWork;
      task.wordCount = RunWords;
      task.words = words.words;
      task.input = slots[i].input;
      task.resultRoom = sizeof(FuzzOutcome) + FuzzCoverageRoom + (tracing ? FuzzTraceRoom : 0);
      task.result = malloc(task.resultRoom);
    }
  }
  ~RunRing() {
    for (int i = 0; i < size; ++i) free(slots[i].task.result);
    delete[] slots;
    while (retirements) {
      Retirement* next = retirements->next;
      delete retirements;
      retirements = next;
    }
  }
  RunRing(const RunRing&) = delete;
  RunRing& operator=(const RunRing&) = delete;

  static IsolatedTask* Next(void* context) { return static_cast<RunRing*>(context)->Next(); }
  static void Ended(IsolatedTask& task, void* context) {
    static_cast<RunRing*>(context)->Ended(task);
  }
  static bool Retiring(IsolatedTask** first, IsolatedTask** last, void* context) {
    return static_cast<RunRing*>(context)->Retiring(first, last);
  }

 private:
  IsolatedTask* Next() {
    if (stopped || started - told >= size) return nullptr;
    RunSlot& slot = slots[started % size];
    if (!stream.next(slot.sequence, stream.context)) {
      stopped = true;
      return nullptr;
    }
    const bool comparingFills = everyRunComparesFills || started % FillComparisonEvery == 0;
    ++started;
    slot.done = false;
    slot.task.inputSize = EncodeSequence(slot.sequence, comparingFills, slot.input);
    return &slot.task;
  }

  bool Retiring(IsolatedTask** first, IsolatedTask** last) {
    Retirement* made = new Retirement();
    IsolatedTask* const tasks[] = {&made->kept, &made->unloaded};
    for (IsolatedTask* task : tasks) {
      task->work = &fuzzRunWork;
      task->wordCount = RunWords;
      task->words = words.words;
    }
    made->kept.result = made->keptRoom;
    made->kept.resultRoom = sizeof made->keptRoom;
    made->unloaded.result = made->unloadedRoom;
    made->unloaded.resultRoom = sizeof made->unloadedRoom;
    made->next = retirements;
    retirements = made;
    *first = &made->kept;
    *last = &made->unloaded;
    return true;
  }

  // The retirement's task has ended; once its second has, it is told if it broke a rule, and
  // forgotten. A process that could not retire (its own failure, an interrupt) tells nothing.
  void Retired(Retirement& retired, IsolatedTask& task) {
    if (&task == &retired.kept) {
      bool comparingFills = false;
      retired.known = task.outcome.ending == IsolatedAnswered && task.outcome.resultSize > 0 &&
                      DecodeSequence(retired.keptRoom, task.outcome.resultSize, retired.sequence,
                                     comparingFills);
      return;
    }
    if (retired.known && !silent) {
      FuzzTrace trace;
      FuzzCoverageReport coverage;
      FuzzRunEnding ending = EndingOf(task, retired.sequence, timeoutSeconds, trace, coverage);
      ending.coverage = nullptr;
      ending.retired = true;
      const unsigned runs = retired.kept.outcome.tasksBefore;
      ending.runsBefore = runs ? runs - 1 : 0;
      if (ending.outcome.failed && !ending.ownFailure &&
          !stream.ended(retired.sequence, ending, &trace, stream.context)) {
        stopped = silent = true;
      }
    }
    for (Retirement** at = &retirements; *at; at = &(*at)->next) {
      if (*at != &retired) continue;
      *at = retired.next;
      delete &retired;
      return;
    }
  }

  void Ended(IsolatedTask& task) {
    RunSlot* slot = nullptr;
    for (int i = 0; i < size && !slot; ++i) slot = &slots[i].task == &task ? &slots[i] : nullptr;
    for (Retirement* retired = retirements; !slot && retired; retired = retired->next) {
      if (&task == &retired->kept || &task == &retired->unloaded) return Retired(*retired, task);
    }
    if (!slot || silent) return;
    slot->trace.size = 0;
    slot->ending = EndingOf(task, slot->sequence, timeoutSeconds, slot->trace, slot->coverage);
    slot->done = true;
    for (RunSlot* next = &slots[told % size]; told < started && next->done;
         next = &slots[told % size]) {
      ++told;
      if (!stream.ended(next->sequence, next->ending, &next->trace, stream.context)) {
        stopped = silent = true;
        return;
      }
    }
  }

  const FuzzRunStream& stream;
  const RunProcessWords& words;
  const int size;
  const int timeoutSeconds;
  const bool everyRunComparesFills;
  RunSlot* slots;
  Retirement* retirements = nullptr;
  long started = 0, told = 0;
  bool stopped = false;
  bool silent = false;  // what ends after a run the stream stopped at is not told
};

struct SequenceArray {
  const FuzzSequence* sequences;
  int count;
  int next;
  int ended;
  FuzzRunEnding* endings;
  FuzzTrace* traces;
};

bool NextOfArray(FuzzSequence& sequence, void* context) {
  SequenceArray& array = *static_cast<SequenceArray*>(context);
  if (array.next == array.count) return false;
  sequence = array.sequences[array.next++];
  return true;
}

bool EndedOfArray(const FuzzSequence&, const FuzzRunEnding& ending, FuzzTrace* trace,
                  void* context) {
  SequenceArray& array = *static_cast<SequenceArray*>(context);
  if (array.traces) array.traces[array.ended].Append(trace->text, trace->size);
  array.endings[array.ended++] = ending;
  return true;
}

}  // namespace

void RunInWorkers(const char* path, const FuzzModuleFacts& facts, int jobs, int timeoutSeconds,
                  int runsPerProcess, bool tracing, const FuzzRunStream& stream, bool coverage) {
  if (jobs < 1) jobs = 1;
  // A process of one run names the step that changed the host state; one of many runs takes the
  // whole of it once a run, for speed, and a process of its own confirms what it finds.
  const RunProcessWords words(path, facts, tracing, runsPerProcess == 1, coverage, runsPerProcess);
  // Runs that end before those ahead of them wait in the ring, with those sent ahead to each
  // process; a trace's room is large.
  // A process of one run (confirming, shrinking, replaying) compares every run under two fills;
  // the search compares one run in FillComparisonEvery, which triples that run's time.
  RunRing ring(stream, words, tracing ? jobs : (IsolatedTasksAhead + 3) * jobs, tracing,
               runsPerProcess == 1, timeoutSeconds);
  IsolationLimits limits;
  limits.timeoutSeconds = timeoutSeconds;
  limits.tasksPerProcess = runsPerProcess;
  RunIsolatedTaskSource({RunRing::Next, RunRing::Ended, &ring, RunRing::Retiring}, jobs, limits);
}

void RunIsolated(const char* path, const FuzzModuleFacts& facts, const FuzzSequence* sequences,
                 int count, int jobs, int timeoutSeconds, FuzzRunEnding* endings,
                 FuzzTrace* traces) {
  SequenceArray array = {sequences, count, 0, 0, endings, traces};
  RunInWorkers(path, facts, jobs, timeoutSeconds, 1, traces != nullptr,
               {NextOfArray, EndedOfArray, &array});
  // What an interrupt left unended.
  for (int i = array.ended; i < count; ++i) {
    endings[i] = FuzzRunEnding();
    FuzzOutcome& outcome = endings[i].outcome;
    outcome.failed = true;
    outcome.step = -1;
    outcome.stepsRun = sequences[i].count;
    FormatText(outcome.rule, sizeof outcome.rule, "%s", InterruptedRule);
    FormatText(outcome.observed, sizeof outcome.observed, "not ended: interrupted by %s",
               InterruptName());
  }
}
