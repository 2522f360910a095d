// What the fuzzer does in processes of its own (harness/process_isolation.h): learning the
// module's facts, and the runs. Each process loads the module itself and takes everything else
// from its words and its input: a run's sequence travels whole as the process's input, however
// long it is.
#pragma once

#include "channel-host/fuzz/fuzz_coverage.h"
#include "channel-host/fuzz/fuzz_run.h"
#include "channel-host/harness/isolation/process_isolation.h"
#include "veltrane/base/shown_text.h"

// Words: MODULE_PATH.
extern const IsolatedWork fuzzFactsWork;
// Words: MODULE_PATH SLOT_COUNT COPY_CONSTRUCTOR COPY_ASSIGNMENT INSTANCE_SIZE TRACE HOST_STATE
// (each-step or run-end: see FuzzTarget) COVERAGE (coverage or plain) RUNS_PER_PROCESS; each input
// a sequence, each answer its outcome, then what it covered (fuzz_coverage.h), then its trace. It
// runs sequence after sequence, each on a fresh engine, device and instances, and ends its process
// after a failure, when a run left heap blocks or threads behind, or after its last run. A process
// that ends after a run that held unloads the module first, as a host's process does, and the
// unload is that run's (`atUnload`); one retired once there are no more runs answers with its
// last sequence, then unloads the module and sends what the unload broke.
extern const IsolatedWork fuzzRunWork;

struct FuzzFactsResult {
  bool loaded;
  FuzzModuleFacts facts;
  char error[MessageRoom];
  // The module's failure while its facts were learned (a crash, a heap fault, a hang): the rule
  // its ending is named for, as a run's would be, with the ending in `error`; empty when the
  // failure, if any, was not its.
  char rule[24];
};

// Learns the facts of the module at `path`; false, with why in `result.error`, when the module
// cannot be loaded or its process gave no answer.
bool LearnFactsIsolated(const char* path, int timeoutSeconds, FuzzFactsResult& result);

// The rule of a run that an interrupt ended before it did: it held nothing, and broke nothing.
inline constexpr char InterruptedRule[] = "interrupted";

// The rule a process of the module's that ended without its answer fails: "crash", "timeout",
// "out-of-memory"; empty when channel-host could not make or feed it.
const char* RuleOfEnding(IsolatedEnding ending);

// How a run ended, as the host tells it: a crash or a run past the time limit fails the rule of
// that name ("crash", "timeout"); a run channel-host itself could not make (no process, its
// input not sent, no device for it) is `ownFailure`, with why in `observed`, and no rule.
struct FuzzRunEnding {
  FuzzOutcome outcome;
  bool ownFailure;
  unsigned runsBefore;  // runs its process made before it
  // Found as its process retired, after the run was told as held: its unload.
  bool retired;
  // What the run reached new to its process, when the module carries coverage and the run
  // answered; valid while the run is told.
  const FuzzCoverageReport* coverage;
};

// Runs each sequence in a process of its own, `jobs` at a time. With `traces`, each run's trace
// lands in its own FuzzTrace.
void RunIsolated(const char* path, const FuzzModuleFacts& facts, const FuzzSequence* sequences,
                 int count, int jobs, int timeoutSeconds, FuzzRunEnding* endings,
                 FuzzTrace* traces = nullptr);

// Where RunInWorkers takes its runs and tells their endings, in the order of the runs.
struct FuzzRunStream {
  // Fills the next run's sequence; false when there are no more.
  bool (*next)(FuzzSequence& sequence, void* context);
  // False to start no more runs (those begun before it still end, unreported).
  bool (*ended)(const FuzzSequence& sequence, const FuzzRunEnding& ending, FuzzTrace* trace,
                void* context);
  void* context;
};

// Runs the stream's sequences, `jobs` processes at a time, each process running up to
// `runsPerProcess` of them one after another; with `coverage`, each reports what it covered.
void RunInWorkers(const char* path, const FuzzModuleFacts& facts, int jobs, int timeoutSeconds,
                  int runsPerProcess, bool tracing, const FuzzRunStream& stream,
                  bool coverage = false);
