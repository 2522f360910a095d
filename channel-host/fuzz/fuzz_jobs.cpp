#include "fuzz_jobs.h"

#include <stdlib.h>
#include <string.h>

#include "../../veltrane/format_text.h"
#include "../../veltrane/shown_text.h"

namespace {

const int StepBytes = 8;
// A run process's words, in order.
enum RunWord {
  WordPath,
  WordSlotCount,
  WordConstructor,
  WordAssignment,
  WordInstanceSize,
  WordTrace,
  WordSeed,
  WordStencil,
  WordSteps,
  RunWords
};

void StepToBytes(const FuzzStep& step, unsigned char* bytes) {
  const unsigned char fields[StepBytes] = {step.operation,
                                           step.instance,
                                           step.source,
                                           step.slot,
                                           step.value,
                                           step.flag,
                                           static_cast<unsigned char>(step.at & 0xFF),
                                           static_cast<unsigned char>(step.at >> 8)};
  memcpy(bytes, fields, StepBytes);
}

// A step read back; false for bytes no step has.
bool StepFromBytes(const unsigned char* bytes, FuzzStep& step) {
  step.operation = static_cast<FuzzOperation>(bytes[0]);
  step.instance = bytes[1];
  step.source = bytes[2];
  step.slot = bytes[3];
  step.value = bytes[4];
  step.flag = bytes[5];
  step.at = static_cast<uint16_t>(bytes[6] | bytes[7] << 8);
  const bool value =
      step.operation == OpLoad ? step.value < FuzzDamageCount : step.value < FuzzValueCount;
  return step.operation < FuzzOperationCount && step.instance < MaxFuzzInstances &&
         step.source < MaxFuzzInstances && step.slot < MaxFuzzSlots && value;
}

// The steps as hexadecimal text, two digits a byte.
char* EncodeSteps(const FuzzSequence& sequence) {
  char* text = static_cast<char*>(malloc(static_cast<size_t>(sequence.count) * StepBytes * 2 + 1));
  if (!text) return nullptr;
  const char digits[] = "0123456789abcdef";
  for (int i = 0; i < sequence.count; ++i) {
    unsigned char bytes[StepBytes];
    StepToBytes(sequence.steps[i], bytes);
    for (int b = 0; b < StepBytes; ++b) {
      text[(i * StepBytes + b) * 2] = digits[bytes[b] >> 4];
      text[(i * StepBytes + b) * 2 + 1] = digits[bytes[b] & 0xF];
    }
  }
  text[sequence.count * StepBytes * 2] = '\0';
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool DecodeSteps(const char* text, FuzzSequence& sequence) {
  const size_t length = strlen(text);
  if (length % (StepBytes * 2) != 0 || length / (StepBytes * 2) > MaxFuzzSteps) return false;
  sequence.count = static_cast<int>(length / (StepBytes * 2));
  for (int i = 0; i < sequence.count; ++i) {
    unsigned char bytes[StepBytes];
    for (int b = 0; b < StepBytes; ++b) {
      const int high = HexDigit(text[(i * StepBytes + b) * 2]);
      const int low = HexDigit(text[(i * StepBytes + b) * 2 + 1]);
      if (high < 0 || low < 0) return false;
      bytes[b] = static_cast<unsigned char>(high << 4 | low);
    }
    if (!StepFromBytes(bytes, sequence.steps[i])) return false;
  }
  return true;
}

[[noreturn]] void SendOutcome(const FuzzOutcome& outcome, const FuzzTrace* trace) {
  if (!trace || !trace->size) SendIsolatedResult(&outcome, sizeof outcome);
  char* bytes = static_cast<char*>(malloc(sizeof outcome + trace->size));
  if (!bytes) SendIsolatedResult(&outcome, sizeof outcome);
  memcpy(bytes, &outcome, sizeof outcome);
  memcpy(bytes + sizeof outcome, trace->text, trace->size);
  SendIsolatedResult(bytes, sizeof outcome + trace->size);
}

void LearnFacts(int count, const char* const* words) {
  FuzzFactsResult result = {};
  if (count != 1) {
    FormatText(result.error, sizeof result.error, "a facts process started without a module");
  } else {
    result.loaded = LearnFuzzFacts(words[0], result.facts, result.error, sizeof result.error);
  }
  SendIsolatedResult(&result, sizeof result);
}

// The words as RunIsolated writes them: the facts a run needs and its sequence.
void RunSequence(int count, const char* const* words) {
  FuzzOutcome outcome = FuzzOutcome();
  outcome.failed = true;
  outcome.step = -1;
  FormatText(outcome.rule, sizeof outcome.rule, "entry-points");
  static FuzzSequence sequence;
  FuzzModuleFacts facts = FuzzModuleFacts();
  char* end = nullptr;
  const unsigned long seed = count == RunWords ? strtoul(words[WordSeed], &end, 10) : 0;
  if (count != RunWords || *end != '\0' || !DecodeSteps(words[WordSteps], sequence)) {
    FormatText(outcome.observed, sizeof outcome.observed, "a run process started without a run");
    SendOutcome(outcome, nullptr);
  }
  sequence.seed = seed;
  sequence.stencilBuffer = !strcmp(words[WordStencil], "stencil");
  facts.slotCount = atoi(words[WordSlotCount]);
  if (strcmp(words[WordConstructor], "-")) {
    FormatText(facts.copyConstructor, sizeof facts.copyConstructor, "%s", words[WordConstructor]);
  }
  if (strcmp(words[WordAssignment], "-")) {
    FormatText(facts.copyAssignment, sizeof facts.copyAssignment, "%s", words[WordAssignment]);
  }
  facts.instanceSize = strtoul(words[WordInstanceSize], nullptr, 10);
  FuzzTarget target;
  if (!PrepareFuzzTarget(words[WordPath], facts, target, outcome.observed,
                         sizeof outcome.observed)) {
    SendOutcome(outcome, nullptr);
  }
  FuzzTrace trace;
  const bool tracing = !strcmp(words[WordTrace], "trace");
  RunFuzzSequence(target, sequence, tracing ? &trace : nullptr, outcome);
  SendOutcome(outcome, tracing ? &trace : nullptr);
}

}  // namespace

const IsolatedWork fuzzFactsWork = {"fuzz-facts", LearnFacts};
const IsolatedWork fuzzRunWork = {"fuzz-run", RunSequence};

bool LearnFactsIsolated(const char* path, int timeoutSeconds, FuzzFactsResult& result) {
  result = FuzzFactsResult();
  IsolationLimits limits;
  limits.timeoutSeconds = timeoutSeconds;
  const IsolatedOutcome outcome =
      RunIsolatedOnWord(fuzzFactsWork, path, &result, sizeof result, limits);
  if (outcome.ending == IsolatedAnswered && outcome.resultSize == sizeof result) {
    return result.loaded;
  }
  FormatText(result.error, sizeof result.error, "%s: learning what the module declares: %s",
             ShownPath(path).text,
             outcome.ending == IsolatedAnswered ? "a result of another size" : outcome.reason);
  return false;
}

void RunIsolated(const char* path, const FuzzModuleFacts& facts, const FuzzSequence* sequences,
                 int count, int jobs, int timeoutSeconds, FuzzOutcome* outcomes,
                 FuzzTrace* traces) {
  IsolatedTask* tasks = new IsolatedTask[count];
  const char** words = new const char*[static_cast<size_t>(count) * RunWords];
  char(*seeds)[16] = new char[count][16];
  char slotCount[16], instanceSize[24];
  FormatText(slotCount, sizeof slotCount, "%d", facts.slotCount);
  FormatText(instanceSize, sizeof instanceSize, "%lu", facts.instanceSize);
  for (int i = 0; i < count; ++i) {
    const char** own = words + i * RunWords;
    FormatText(seeds[i], sizeof seeds[i], "%lu", static_cast<unsigned long>(sequences[i].seed));
    own[WordPath] = path;
    own[WordSlotCount] = slotCount;
    own[WordConstructor] = facts.copyConstructor[0] ? facts.copyConstructor : "-";
    own[WordAssignment] = facts.copyAssignment[0] ? facts.copyAssignment : "-";
    own[WordInstanceSize] = instanceSize;
    own[WordTrace] = traces ? "trace" : "quiet";
    own[WordSeed] = seeds[i];
    own[WordStencil] = sequences[i].stencilBuffer ? "stencil" : "no-stencil";
    own[WordSteps] = EncodeSteps(sequences[i]);
    tasks[i].work = &fuzzRunWork;
    tasks[i].wordCount = RunWords;
    tasks[i].words = own;
    tasks[i].resultRoom = sizeof(FuzzOutcome) + (traces ? FuzzTraceRoom : 0);
    tasks[i].result = malloc(tasks[i].resultRoom);
  }
  IsolationLimits limits;
  limits.timeoutSeconds = timeoutSeconds;
  RunIsolatedTasks(tasks, count, jobs, limits);
  for (int i = 0; i < count; ++i) {
    FuzzOutcome& outcome = outcomes[i];
    const IsolatedOutcome& ended = tasks[i].outcome;
    const bool answered =
        ended.ending == IsolatedAnswered && tasks[i].result && ended.resultSize >= sizeof outcome;
    if (answered) {
      memcpy(&outcome, tasks[i].result, sizeof outcome);
      if (traces) {
        traces[i].Append(static_cast<const char*>(tasks[i].result) + sizeof outcome,
                         ended.resultSize - sizeof outcome);
      }
    } else {
      outcome = FuzzOutcome();
      outcome.failed = true;
      outcome.step = -1;
      outcome.stepsRun = sequences[i].count;
      FormatText(outcome.rule, sizeof outcome.rule, "%s",
                 ended.ending == IsolatedTimedOut      ? "timeout"
                 : ended.ending == IsolatedOutOfMemory ? "out-of-memory"
                 : ended.ending == IsolatedInterrupted ? InterruptedRule
                                                       : "crash");
      FormatText(outcome.observed, sizeof outcome.observed, "%s",
                 ended.ending == IsolatedAnswered ? "a result of another size" : ended.reason);
    }
    free(tasks[i].result);
    free(const_cast<char*>(words[i * RunWords + WordSteps]));
  }
  delete[] seeds;
  delete[] words;
  delete[] tasks;
}
