// The fuzzing engines' target (libFuzzer, AFL++ and the services that run them): each input a
// sequence of host calls, run in the engine's process on the module with the rules of
// `channel-host fuzz` after every step. A broken rule is told on standard error and ends the
// process with abort(), which every engine keeps as a crash; its input replays through
// `channel-host fuzz MODULE --replay-input FILE`.
#include "channel-host/fuzz/engine_target.h"

#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "channel-host/fuzz/engine_input.h"
#include "channel-host/fuzz/fuzz_dictionary.h"
#include "channel-host/fuzz/fuzz_run.h"
#include "channel-host/fuzz/fuzz_target.h"
#include "veltrane/base/format_text.h"

namespace {

FuzzTarget target;
FuzzModuleFacts facts;  // as learned, with the settings an input's steps name
FuzzDictionary dictionary;
FuzzSequence sequence;
char modulePath[PATH_MAX];

// CHANNEL_FUZZ_MODULE, or the module file beside the target's own, where the build put it and
// where a service copies everything it runs.
bool FindModule() {
  if (const char* given = getenv("CHANNEL_FUZZ_MODULE")) {
    FormatText(modulePath, sizeof modulePath, "%s", given);
    return true;
  }
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return false;
  self[length] = '\0';
  char* slash = strrchr(self, '/');
  if (slash) *slash = '\0';
  FormatText(modulePath, sizeof modulePath, "%s/%s", self, ChannelFuzzModuleFile);
  return true;
}

[[noreturn]] void Stop(const char* what, const char* why) {
  fprintf(stderr, "channel fuzz target: %s: %s\n", what, why);
  exit(2);
}

}  // namespace

const FuzzModuleFacts& ChannelFuzzFacts() {
  return facts;
}
const FuzzDictionary& ChannelFuzzDictionary() {
  return dictionary;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!FindModule()) Stop("its own file", "cannot be found to find the module beside it");
  char error[512];
  ChannelModule learnedFrom;
  if (!LearnFuzzFacts(modulePath, facts, learnedFrom, error, sizeof error)) {
    Stop(modulePath, error);
  }
  if (!TakeModuleConstants(modulePath, dictionary, error, sizeof error)) Stop(modulePath, error);
  // A process of many runs, as channel-host's workers are: the whole host state is compared at
  // each run's end.
  if (!PrepareFuzzTarget(modulePath, facts, false, target, error, sizeof error)) {
    Stop(modulePath, error);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SequenceFromEngineInput(data, size, facts, sequence);
  MakeFuzzDevice(sequence.stencilBuffer);
  FuzzOutcome outcome;
  RunFuzzSequence(target, sequence, nullptr, outcome);
  if (outcome.failed && !outcome.rule[0]) Stop(modulePath, outcome.observed);  // ours, no rule
  if (outcome.failed) {
    fprintf(stderr, "FAIL %s at step %d: %s\n", outcome.rule, outcome.step + 1, outcome.observed);
    fprintf(stderr, "(replay it: channel-host fuzz %s --replay-input THE-CRASH-FILE)\n",
            modulePath);
    abort();
  }
  return 0;
}
