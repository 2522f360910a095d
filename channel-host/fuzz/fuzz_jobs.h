// What the fuzzer does in processes of its own (harness/process_isolation.h): learning the
// module's facts, and each run. Each process loads the module itself and takes everything else
// from its words.
#pragma once

#include "../../veltrane/shown_text.h"
#include "../harness/process_isolation.h"
#include "fuzz_run.h"

// Words: MODULE_PATH.
extern const IsolatedWork fuzzFactsWork;
// Words: MODULE_PATH SLOT_COUNT COPY_CONSTRUCTOR COPY_ASSIGNMENT INSTANCE_SIZE TRACE SEED STENCIL
// STEPS.
extern const IsolatedWork fuzzRunWork;

struct FuzzFactsResult {
  bool loaded;
  FuzzModuleFacts facts;
  char error[MessageRoom];
};

// Learns the facts of the module at `path`; false, with why in `result.error`, when the module
// cannot be loaded or its process gave no answer.
bool LearnFactsIsolated(const char* path, int timeoutSeconds, FuzzFactsResult& result);

// The rule of a run that an interrupt ended before it did: it held nothing, and broke nothing.
inline constexpr char InterruptedRule[] = "interrupted";

// Runs each sequence in a process of its own, `jobs` at a time: a crash or a run past the time
// limit fails the rule of that name ("crash", "timeout"). With `traces`, each run's trace lands in
// its own FuzzTrace.
void RunIsolated(const char* path, const FuzzModuleFacts& facts, const FuzzSequence* sequences,
                 int count, int jobs, int timeoutSeconds, FuzzOutcome* outcomes,
                 FuzzTrace* traces = nullptr);
