// What the fuzzer does in processes of its own: learning the module's facts, and each run.
#pragma once

#include "fuzz_run.h"

struct FuzzFactsResult {
  bool loaded;
  FuzzModuleFacts facts;
  char error[512];
};

// Learns the facts of the module at `path` in a process of its own; false when that process
// gave no answer, with why in `error`.
bool LearnFactsIsolated(const char* path, int timeoutSeconds, FuzzFactsResult& result);

// Runs `sequence` in a process of its own; a crash or a run past `timeoutSeconds` is a failure
// of the rule of that name ("crash", "timeout").
void RunIsolated(const char* path, const FuzzModuleFacts& facts, const FuzzSequence& sequence,
                 bool trace, int timeoutSeconds, FuzzOutcome& outcome);
