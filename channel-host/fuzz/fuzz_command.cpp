// `channel-host fuzz`: its options, the runs by seed, shrinking each failure, and the report.
#include "channel-host/fuzz/fuzz_command.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "channel-host/cli/command_line.h"
#include "channel-host/cli/given_files.h"
#include "channel-host/cli/option_reader.h"
#include "channel-host/fuzz/engine_input_file.h"
#include "channel-host/fuzz/fuzz_clock.h"
#include "channel-host/fuzz/fuzz_dictionary.h"
#include "channel-host/fuzz/fuzz_generator.h"
#include "channel-host/fuzz/fuzz_guide.h"
#include "channel-host/fuzz/fuzz_jobs.h"
#include "channel-host/fuzz/fuzz_progress.h"
#include "channel-host/fuzz/fuzz_shrink.h"
#include "channel-host/fuzz/new_file.h"
#include "channel-host/fuzz/replay_file.h"
#include "channel-host/harness/isolation/interrupts.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/shown_text.h"

namespace {

struct FuzzOptions {
  const char* modulePath = nullptr;
  unsigned long seed = 0;
  bool seedGiven = false;
  int seconds = 0;  // 0: by runs
  int runs = 100;
  int steps = 100;
  int timeoutSeconds = 10;
  const char* replayPath = nullptr;
  const char* saveReplayPath = nullptr;
  const char* dictionaryPath = nullptr;
  const char* replayInputPath = nullptr;  // the fuzzing engines' input
  const char* saveInputPath = nullptr;
  bool noDictionary = false;
  const char* corpusPath = nullptr;
  bool noCoverage = false;
  int jobs = 0;  // 0: one a processor
  bool json = false;
  bool trace = false;
  bool verbose = false;  // every run's line
};

bool ParseFuzzOptions(int count, char** arguments, FuzzOptions* options) {
  bool runsGiven = false;
  Option runs = WholeNumberOption("--runs", 1, 1000000, &options->runs);
  runs.given = &runsGiven;
  Option seed = DigitsOption("--seed", 0xFFFFFFFFUL, &options->seed);
  seed.given = &options->seedGiven;
  Option rows[] = {
      FlagOption("--json", &options->json),
      FlagOption("--verbose", &options->verbose),
      FlagOption("--trace", &options->trace),
      FlagOption("--no-coverage", &options->noCoverage),
      seed,
      WholeNumberOption("--seconds", 1, 86400, &options->seconds),
      runs,
      WholeNumberOption("--steps", 1, MaxFuzzSteps, &options->steps),
      WholeNumberOption("--jobs", 1, 256, &options->jobs),
      WholeNumberOption("--timeout", 1, 86400, &options->timeoutSeconds),
      TextOption("--replay", &options->replayPath, "a file"),
      TextOption("--save-replay", &options->saveReplayPath, "a file"),
      TextOption("--dictionary", &options->dictionaryPath, "a file"),
      TextOption("--replay-input", &options->replayInputPath, "a file"),
      TextOption("--save-input", &options->saveInputPath, "a file"),
      FlagOption("--no-dictionary", &options->noDictionary),
      TextOption("--corpus", &options->corpusPath, "a folder"),
  };
  const OptionTable table{rows, sizeof rows / sizeof *rows, nullptr};
  char error[MessageRoom];
  if (!ReadOptions(count, arguments, table, &options->modulePath, error, sizeof error)) {
    WrongUse("fuzz", "%s", error);
    return false;
  }
  if (!options->modulePath) {
    WrongUse("fuzz", "fuzz needs the module file to run");
    return false;
  }
  if (runsGiven && options->seconds) {
    WrongUse("fuzz", "--seconds and --runs: one or the other");
    return false;
  }
  if (options->dictionaryPath && options->noDictionary) {
    WrongUse("fuzz", "--dictionary and --no-dictionary: one or the other");
    return false;
  }
  if (options->replayPath && options->replayInputPath) {
    WrongUse("fuzz", "--replay and --replay-input: one or the other");
    return false;
  }
  if (options->saveInputPath && !options->replayPath) {
    WrongUse("fuzz", "--save-input writes the sequence of a --replay FILE as the engines' input");
    return false;
  }
  if (options->replayInputPath &&
      (runsGiven || options->seconds || options->seedGiven || options->corpusPath)) {
    WrongUse("fuzz",
             "--replay-input runs its file's steps: no --seed, --seconds, --runs or --corpus with "
             "it");
    return false;
  }
  if (options->replayPath &&
      (runsGiven || options->seconds || options->seedGiven || options->corpusPath)) {
    WrongUse("fuzz",
             "--replay runs its file's sequence: no --seed, --seconds, --runs or --corpus with it");
    return false;
  }
  if (options->corpusPath && options->noCoverage) {
    WrongUse("fuzz", "--corpus keeps what coverage finds: not with --no-coverage");
    return false;
  }
  return true;
}

// A process that has served this many runs is replaced by a fresh one: a bound on what a module
// that grows slowly can colour, high enough that starting processes (under Wine about a second
// with the device) costs little.
const int RunsPerProcess = 10000;

// The first run that channel-host itself could not make (no process for it, its input not
// sent, no device): not the module's failure, and said in the end with status 2.
char ownFailure[256] = "";

FuzzOutcome OutcomeOf(const FuzzRunEnding& ending) {
  if (ending.ownFailure && !ownFailure[0]) {
    FormatText(ownFailure, sizeof ownFailure, "%s", ending.outcome.observed);
  }
  return ending.outcome;
}

// Status 2, and why, when a run could not be made.
bool SaidOwnFailure() {
  if (!ownFailure[0]) return false;
  fflush(stdout);
  fprintf(
      stderr,
      "channel-host: could not run a sequence (a failure of channel-host, not of the module): %s\n",
      ownFailure);
  return true;
}

// Each sequence in a fresh process.
void RunAlone(const FuzzOptions& options, const FuzzModuleFacts& facts,
              const FuzzSequence* sequences, int count, int jobs, FuzzOutcome* outcomes,
              FuzzTrace* traces = nullptr) {
  FuzzRunEnding* endings = new FuzzRunEnding[count];
  RunIsolated(options.modulePath, facts, sequences, count, jobs, options.timeoutSeconds, endings,
              traces);
  for (int i = 0; i < count; ++i) outcomes[i] = OutcomeOf(endings[i]);
  delete[] endings;
}

struct TrialContext {
  const FuzzOptions* options;
  const FuzzModuleFacts* facts;
  int jobs;
};

void RunTrials(const FuzzSequence* candidates, int count, void* context, FuzzOutcome* outcomes) {
  const TrialContext& trial = *static_cast<const TrialContext*>(context);
  RunAlone(*trial.options, *trial.facts, candidates, count, trial.jobs, outcomes);
}

int JobsOf(const FuzzOptions& options) {
  return options.jobs ? options.jobs : ProcessorCount();
}

void PrintSequence(const FuzzSequence& sequence, const FuzzModuleFacts& facts, bool json,
                   const char* indent) {
  for (int i = 0; i < sequence.count; ++i) {
    char line[160];
    FormatFuzzStep(sequence.steps[i], facts, line, sizeof line);
    if (json) {
      printf("%s", i ? ", " : "");
      PrintJsonText(line);
    } else {
      printf("%s%s\n", indent, line);
    }
  }
}

// Where the outcome's step is, in words: "step 4", "a step up to 12" when its process gave no
// answer, "the unload after step 12".
void DescribeStep(const FuzzOutcome& outcome, char* room, size_t size) {
  if (outcome.atUnload) {
    FormatText(room, size, "the unload after step %d", outcome.step);
  } else if (outcome.step >= 0) {
    FormatText(room, size, "step %d", outcome.step + 1);
  } else {
    FormatText(room, size, "a step up to %d", outcome.stepsRun);
  }
}

// A run whose process gave no answer names no step: the step is the end of the shortest prefix
// that ends the same way. An interrupt leaves it named by none.
void FindCrashingStep(const FuzzOptions& options, const FuzzModuleFacts& facts,
                      const FuzzSequence& sequence, FuzzOutcome& outcome) {
  TrialContext context = {&options, &facts, JobsOf(options)};
  const FuzzOutcome unnamed = outcome;
  FindFailingStep(sequence, outcome, {RunTrials, &context, context.jobs});
  if (Interrupted()) outcome = unnamed;
}

// The steps up to the failing one, or all of them before a failing unload: the ones after it did
// not run.
int StepsUpToFailure(const FuzzOutcome& outcome) {
  return outcome.atUnload ? outcome.step : outcome.step >= 0 ? outcome.step + 1 : outcome.stepsRun;
}

// The failure's step as JSON tells it, from 1; the unload after the steps is told apart.
void PrintJsonStep(const FuzzOutcome& outcome) {
  printf(", \"step\": %d", outcome.step >= 0 ? outcome.step + 1 : -1);
  if (outcome.atUnload) printf(", \"at_unload\": true");
}

bool WasInterrupted(const FuzzOutcome& outcome) {
  return outcome.failed && !strcmp(outcome.rule, InterruptedRule);
}

// The run's trace; when its process gave none, the trace of the steps before the one that ended
// it, and that step.
void PrintTrace(const FuzzOptions& options, const FuzzModuleFacts& facts,
                const FuzzSequence& sequence, const FuzzOutcome& outcome, FuzzTrace& trace) {
  if (trace.size || !outcome.failed || outcome.step < 0) {
    if (trace.text) fputs(trace.text, stdout);
    return;
  }
  static FuzzSequence before;
  before = sequence;
  before.count = outcome.step;
  FuzzOutcome held;
  RunAlone(options, facts, &before, 1, 1, &held, &trace);
  if (trace.text) fputs(trace.text, stdout);
  char line[160];
  FormatFuzzStep(sequence.steps[outcome.step], facts, line, sizeof line);
  printf("%s\n  (%s)\n", line, outcome.observed);
}

// Into the file of --save-replay, or else a new one in the current folder, named in `room`.
// `unshrunk`, when given, follows as lines read as nothing. `*shown` takes the file's path as
// told: a --save-replay path as the user gave it, a name channel-host chose with its folder, the
// one fuzz was started in (free it with `*joined`).
bool WriteReplay(const FuzzOptions& options, const FuzzModuleFacts& facts,
                 const FuzzSequence& sequence, const FuzzSequence* unshrunk, const char* rule,
                 char* room, size_t roomSize, const char** shown, char** joined, char* error,
                 size_t errorSize) {
  *joined = nullptr;
  if (options.saveReplayPath) {
    *shown = options.saveReplayPath;
    return WriteReplayFile(options.saveReplayPath, sequence, unshrunk, rule, facts, error,
                           errorSize);
  }
  const bool written =
      WriteNewReplayFile(sequence, unshrunk, rule, facts, room, roomSize, error, errorSize);
  *joined = written ? PathInWorkingFolder(room) : nullptr;
  *shown = *joined ? *joined : room;
  return written;
}

// The replay file of an engine's input that --replay-input ran: its steps up to the one that
// failed, and the rule broken ("none" when every step held); its name said unless in JSON.
bool WriteInputsReplay(const FuzzOptions& options, const FuzzModuleFacts& facts,
                       FuzzSequence& sequence, const FuzzOutcome& outcome) {
  if (outcome.failed) sequence.count = StepsUpToFailure(outcome);
  const char* rule = outcome.failed ? outcome.rule : "none";
  char replayName[64];
  char error[MessageRoom];
  const char* path = nullptr;
  char* joined = nullptr;
  const bool written = WriteReplay(options, facts, sequence, nullptr, rule, replayName,
                                   sizeof replayName, &path, &joined, error, sizeof error);
  if (!written) {
    fprintf(stderr, "channel-host: %s\n", error);
  } else if (!options.json) {
    printf("replay file: %s\n", path);
  }
  free(joined);
  return written;
}

int Replay(const FuzzOptions& options, const FuzzModuleFacts& facts) {
  static FuzzSequence sequence;
  char rule[32] = "";
  char error[MessageRoom];
  const bool read =
      options.replayInputPath
          ? ReadEngineInputFile(options.replayInputPath, facts, sequence, error, sizeof error)
          : ReadReplayFile(options.replayPath, facts, sequence, rule, sizeof rule, error,
                           sizeof error);
  if (!read || (options.saveInputPath &&
                !WriteEngineInputFile(options.saveInputPath, sequence, error, sizeof error))) {
    fprintf(stderr, "channel-host: %s\n", error);
    return ExitWrongUse;
  }
  const char* replayed = options.replayInputPath ? options.replayInputPath : options.replayPath;
  FuzzOutcome outcome;
  FuzzTrace trace;
  RunAlone(options, facts, &sequence, 1, 1, &outcome, options.trace ? &trace : nullptr);
  if (SaidOwnFailure()) return ExitWrongUse;
  if (WasInterrupted(outcome)) {
    printf("replay %s: interrupted by %s\n", replayed, InterruptName());
    return InterruptedExitStatus();
  }
  if (outcome.failed && outcome.step < 0) FindCrashingStep(options, facts, sequence, outcome);
  if (SaidOwnFailure()) return ExitWrongUse;
  if (options.trace) PrintTrace(options, facts, sequence, outcome, trace);
  char where[48];
  DescribeStep(outcome, where, sizeof where);
  if (options.json) {
    printf("{\"module\": ");
    PrintJsonText(options.modulePath);
    printf(options.replayInputPath ? ", \"replay_input\": " : ", \"replay\": ");
    PrintJsonText(replayed);
    printf(", \"seed\": %lu, \"steps\": %d, \"result\": \"%s\"",
           static_cast<unsigned long>(sequence.seed), sequence.count,
           outcome.failed ? "failed" : "held");
    if (outcome.failed) {
      printf(", \"rule\": ");
      PrintJsonText(outcome.rule);
      PrintJsonStep(outcome);
      printf(", \"observed\": ");
      PrintJsonText(outcome.observed);
      if (!options.replayInputPath) {
        printf(", \"same_rule\": %s", strcmp(rule, outcome.rule) ? "false" : "true");
      }
    }
    printf("}\n");
  } else {
    char fileRule[64] = "";
    if (!options.replayInputPath)
      FormatText(fileRule, sizeof fileRule, " (the file's rule: %s)", rule);
    if (outcome.failed) {
      printf("replay %s: FAIL %s at %s: %s%s\n", replayed, outcome.rule, where, outcome.observed,
             fileRule);
    } else {
      printf("replay %s: %d steps held%s\n", replayed, sequence.count, fileRule);
    }
  }
  // The engine's input, now a replay file of its steps up to the failing one.
  if (options.replayInputPath && !WriteInputsReplay(options, facts, sequence, outcome)) {
    return ExitWrongUse;
  }
  return outcome.failed ? 1 : 0;
}

void PrintRunJson(unsigned long seed, const FuzzOutcome& outcome, bool first) {
  printf("%s\n    {\"seed\": %lu, \"steps\": %d, \"result\": \"%s\"}", first ? "" : ",", seed,
         outcome.stepsRun, outcome.failed ? "failed" : "held");
}

// Whether the files given are usable (the replay file to write among them), said before any run.
bool FuzzFilesUsable(const FuzzOptions& options) {
  const NamedFile outputs[] = {{"--save-replay", options.saveReplayPath},
                               {"--save-input", options.saveInputPath}};
  const NamedFile inputs[] = {{"the module", options.modulePath},
                              {"the file of --replay", options.replayPath},
                              {"the file of --dictionary", options.dictionaryPath},
                              {"the file of --replay-input", options.replayInputPath}};
  return GivenFilesUsable(outputs, 2, inputs, 4);
}

// The runs of a fuzzing, made from the seed as they are asked for, and told in their order until
// the first that fails.
struct FuzzLoop {
  const FuzzOptions* options;
  const FuzzModuleFacts* facts;
  const FuzzDictionary* dictionary;
  double start;
  long made;
  long runs;
  long steps;
  bool failed;
  FuzzSequence* failing;
  FuzzRunEnding failingEnding;
  FuzzTrace failingTrace;
  bool everyRun;  // a line each, not the progress line
  FuzzProgress* progress;
  long fresh;        // runs made from the seed
  FuzzGuide* guide;  // null with --no-coverage
  char guideError[MessageRoom];
};

// "; edges 31 of 40, corpus 12" once the module has told its coverage; empty otherwise.
void DescribeCoverage(const FuzzLoop& loop, char* room, size_t size) {
  room[0] = '\0';
  if (!loop.guide || !loop.guide->Covered()) return;
  FormatText(room, size, "; ");
  loop.guide->Describe(room + 2, size - 2);
}

void PrintRun(const FuzzLoop& loop, long run, const FuzzOutcome& outcome, unsigned long seed) {
  if (loop.options->json) {
    PrintRunJson(seed, outcome, run == 1);
  } else if (loop.everyRun) {
    printf("run %ld seed %lu: %s, %d steps\n", run, seed, outcome.failed ? "FAIL" : "held",
           outcome.stepsRun);
  }
}

bool NextRun(FuzzSequence& sequence, void* context) {
  FuzzLoop& loop = *static_cast<FuzzLoop*>(context);
  const FuzzOptions& options = *loop.options;
  const bool more =
      options.seconds ? FuzzSeconds() - loop.start < options.seconds : loop.made < options.runs;
  if (!more) return false;
  ++loop.made;
  if (loop.guide && loop.guide->Next(sequence)) return true;
  GenerateFuzzSequence((options.seed + static_cast<unsigned long>(loop.fresh)) & 0xFFFFFFFFUL,
                       options.steps, *loop.facts, sequence, loop.dictionary);
  ++loop.fresh;
  return true;
}

bool RunEnded(const FuzzSequence& sequence, const FuzzRunEnding& ending, FuzzTrace* trace,
              void* context) {
  FuzzLoop& loop = *static_cast<FuzzLoop*>(context);
  if (ending.outcome.failed) {
    loop.failed = true;
    *loop.failing = sequence;
    loop.failingEnding = ending;
    loop.failingTrace.Append(trace->text, trace->size);
    return false;
  }
  ++loop.runs;
  loop.steps += ending.outcome.stepsRun;
  if (loop.options->trace && !loop.options->json && trace->text) fputs(trace->text, stdout);
  PrintRun(loop, loop.runs, ending.outcome, static_cast<unsigned long>(sequence.seed));
  if (loop.guide && !loop.guide->Held(sequence, ending, loop.guideError, sizeof loop.guideError)) {
    return false;
  }
  char coverage[96];
  DescribeCoverage(loop, coverage, sizeof coverage);
  loop.progress->Update(loop.runs, loop.steps, FuzzSeconds(), coverage);
  return true;
}

// The module's constants and the values of the --dictionary file, said in a line before the
// runs when a file is given; null, with why said, when either cannot be read.
FuzzDictionary moduleDictionary;

const FuzzDictionary* TakeDictionary(const FuzzOptions& options) {
  char error[MessageRoom];
  if (!TakeModuleConstants(options.modulePath, moduleDictionary, error, sizeof error)) {
    fprintf(stderr, "channel-host: %s\n", error);
    return nullptr;
  }
  const int fromModule = moduleDictionary.Count();
  if (options.dictionaryPath &&
      !ReadDictionaryFile(options.dictionaryPath, moduleDictionary, error, sizeof error)) {
    fprintf(stderr, "channel-host: %s\n", error);
    return nullptr;
  }
  if (options.dictionaryPath && !options.json) {
    printf(
        "dictionary: %d values from the module, %d more from %s; %d of one byte, which its "
        "one-byte settings draw from\n",
        fromModule, moduleDictionary.Count() - fromModule, ShownPath(options.dictionaryPath).text,
        moduleDictionary.ByteCount());
  }
  return &moduleDictionary;
}

}  // namespace

int FuzzCommand(int count, char** arguments) {
  FuzzOptions options;
  if (!ParseFuzzOptions(count, arguments, &options)) return ExitWrongUse;
  if (!FuzzFilesUsable(options)) return ExitWrongUse;
  CatchInterrupts();
  FuzzFactsResult learned;
  const bool answered = LearnFactsIsolated(options.modulePath, options.timeoutSeconds, learned);
  if (Interrupted()) {
    fprintf(stderr, "channel-host: interrupted by %s before the first run\n", InterruptName());
    return InterruptedExitStatus();
  }
  if (!answered && learned.rule[0]) {
    // The module's own failure, before any run: the facts are learned by calling it too.
    printf("FAIL %s while learning what the module declares: %s\n", learned.rule, learned.error);
    return 1;
  }
  if (!answered || !learned.loaded) {
    fprintf(stderr, "channel-host: %s\n", learned.error);
    return ExitWrongUse;
  }
  const FuzzModuleFacts& facts = learned.facts;
  if (options.replayPath || options.replayInputPath) return Replay(options, facts);

  if (!options.seedGiven) {
    options.seed = static_cast<unsigned long>(FuzzSeconds() * 1e6) & 0xFFFFFFFFUL;
  }
  const FuzzDictionary* dictionary = nullptr;
  if (!options.noDictionary) {
    dictionary = TakeDictionary(options);
    if (!dictionary) return ExitWrongUse;
  }
  if (options.json) {
    printf("{\"module\": ");
    PrintJsonText(options.modulePath);
    printf(", \"seed\": %lu, \"runs\": [", options.seed);
  }
  const int jobs = JobsOf(options);
  static FuzzSequence sequence;
  FuzzLoop* loop = new FuzzLoop();
  loop->options = &options;
  loop->facts = &facts;
  loop->dictionary = dictionary;
  loop->failing = &sequence;
  const double start = loop->start = FuzzSeconds();
  // A trace is told run by run, as --verbose tells the runs.
  loop->everyRun = options.verbose || options.trace;
  FuzzProgress progress(!options.json && !loop->everyRun, start);
  loop->progress = &progress;
  FuzzGuide guide(facts, options.seed, options.steps, options.corpusPath);
  if (!options.noCoverage) loop->guide = &guide;
  if (!guide.OpenFolder(loop->guideError, sizeof loop->guideError)) {
    fprintf(stderr, "channel-host: --corpus: %s\n", loop->guideError);
    delete loop;
    return ExitWrongUse;
  }
  RunInWorkers(options.modulePath, facts, jobs, options.timeoutSeconds, RunsPerProcess,
               options.trace, {NextRun, RunEnded, loop}, !options.noCoverage);
  progress.End();
  // The rate is the search's: confirming, pinning and shrinking a failure come after it (under
  // Wine a process of its own each, which would make the rate that of starting processes).
  const double searchEnd = FuzzSeconds();
  if (loop->guideError[0]) {
    fprintf(stderr, "channel-host: --corpus: %s\n", loop->guideError);
    delete loop;
    return ExitWrongUse;
  }
  char coverage[96];
  DescribeCoverage(*loop, coverage, sizeof coverage);
  FuzzOutcome outcome = loop->failed ? OutcomeOf(loop->failingEnding) : FuzzOutcome();
  // A failure counts once a fresh process shows it too: then it does not depend on the runs the
  // process made before. Otherwise it is told as needing them. A change of the host state seen
  // at a run's end is run again too, where every step is compared, to name its step.
  const unsigned runsBefore = loop->failed ? loop->failingEnding.runsBefore : 0;
  const bool retired = loop->failed && loop->failingEnding.retired;
  bool holdsAlone = false;
  if ((runsBefore > 0 || outcome.seenAtRunEnd) && !ownFailure[0] && !Interrupted()) {
    FuzzOutcome alone;
    RunAlone(options, facts, &sequence, 1, 1, &alone);
    holdsAlone = !alone.failed && runsBefore > 0;
    if (alone.failed) outcome = alone;
  }
  if (outcome.failed && outcome.step < 0 && !holdsAlone && !ownFailure[0]) {
    FindCrashingStep(options, facts, sequence, outcome);
  }
  if (SaidOwnFailure()) {
    delete loop;
    return ExitWrongUse;
  }
  long runs = loop->runs;
  long steps = loop->steps;
  const unsigned long seed = static_cast<unsigned long>(sequence.seed);
  const bool covered = guide.Covered();
  const uint32_t edgesReached = guide.Corpus().EdgesReached();
  const uint32_t edgeCount = guide.Corpus().EdgeCount();
  const int corpusSize = guide.Corpus().Size();
  // Where the failing sequence came from, in words.
  const char* const from = sequence.grown ? "a sequence grown from seed" : "seed";
  // A failure found as a process retired is of a run told already, as held.
  if (outcome.failed && !retired) {
    ++runs;
    steps += outcome.stepsRun;
    if (options.trace && !options.json) {
      PrintTrace(options, facts, sequence, outcome, loop->failingTrace);
    }
    PrintRun(*loop, runs, outcome, seed);
  }
  delete loop;
  const double elapsed = searchEnd - start;
  const double perSecond = elapsed > 0 ? static_cast<double>(steps) / elapsed : 0.0;

  if (!options.json) {
    char interrupted[48] = "";
    if (Interrupted()) {
      FormatText(interrupted, sizeof interrupted, "%sinterrupted by %s", outcome.failed ? "; " : "",
                 InterruptName());
    }
    printf("fuzz: %ld run%s, %ld steps in %.1f s, %.0f steps/s; %s%s%s\n", runs,
           runs == 1 ? "" : "s", steps, elapsed, perSecond,
           outcome.failed  ? "1 failed"
           : Interrupted() ? ""
                           : "every run held",
           interrupted, coverage);
  }
  if (outcome.failed) {
    sequence.count = StepsUpToFailure(outcome);
    char where[48];
    DescribeStep(outcome, where, sizeof where);
    if (!options.json) {
      printf("FAIL %s at %s of %s %lu: %s\n", outcome.rule, where, from, seed, outcome.observed);
      if (holdsAlone) {
        printf(
            "only after %u earlier run%s in the same process: in a process of its own this "
            "sequence holds, so the module keeps state from one instance to the next\n",
            runsBefore, runsBefore == 1 ? "" : "s");
      }
      // The sequence before shrinking goes to the replay file, and here with --verbose only.
      if (options.verbose || holdsAlone) {
        printf("sequence %s %lu, %d steps:\n", sequence.grown ? "grown from seed" : "of seed", seed,
               sequence.count);
        PrintSequence(sequence, facts, false, "  ");
      }
      fflush(stdout);  // shown while it shrinks
    }
    static FuzzSequence shrunk;
    shrunk = sequence;
    FuzzOutcome shrunkOutcome = outcome;
    int trials = 0;
    // A failure that needs the runs before it cannot be shrunk in processes of their own.
    if (!holdsAlone) {
      TrialContext context = {&options, &facts, jobs};
      trials = ShrinkFuzzSequence(shrunk, shrunkOutcome, {RunTrials, &context, jobs});
      if (SaidOwnFailure()) return ExitWrongUse;
    }
    const double shrinkSeconds = FuzzSeconds() - searchEnd;
    char replayName[64];
    char error[MessageRoom] = "";
    const char* path = nullptr;
    char* joined = nullptr;
    const bool written =
        WriteReplay(options, facts, shrunk, &sequence, shrunkOutcome.rule, replayName,
                    sizeof replayName, &path, &joined, error, sizeof error);
    if (options.json) {
      printf("\n  ], \"failure\": {\"seed\": %lu, \"rule\": ", seed);
      PrintJsonText(outcome.rule);
      PrintJsonStep(outcome);
      printf(", \"observed\": ");
      PrintJsonText(outcome.observed);
      printf(", \"sequence\": [");
      PrintSequence(sequence, facts, true, "");
      printf("], \"shrunk\": [");
      PrintSequence(shrunk, facts, true, "");
      printf("], \"shrunk_observed\": ");
      PrintJsonText(shrunkOutcome.observed);
      printf(
          ", \"trials\": %d, \"shrinking_seconds\": %.2f, \"runs_before_in_process\": %u, "
          "\"holds_alone\": %s",
          trials, shrinkSeconds, runsBefore, holdsAlone ? "true" : "false");
      printf(", \"replay\": ");
      if (written) {
        PrintJsonText(path);
      } else {
        printf("null");
      }
      if (Interrupted()) printf(", \"shrinking_interrupted\": true");
      printf("}");
    } else {
      if (!holdsAlone) {
        printf("shrunk to %d step%s in %d trials, %.1f s%s, still %s: %s\n", shrunk.count,
               shrunk.count == 1 ? "" : "s", trials, shrinkSeconds,
               Interrupted() ? " (then interrupted)" : "", shrunkOutcome.rule,
               shrunkOutcome.observed);
        PrintSequence(shrunk, facts, false, "  ");
      }
      if (written) {
        printf("replay file: %s%s\n", path,
               holdsAlone ? " (not shrunk; replayed in a process of its own, it holds)" : "");
      }
    }
    free(joined);
    if (!written) fprintf(stderr, "channel-host: %s\n", error);
  } else if (options.json) {
    printf("\n  ], \"failure\": null");
  }
  if (options.json) {
    printf(", \"run_count\": %ld, \"steps\": %ld, \"seconds\": %.2f, \"steps_per_second\": %.0f",
           runs, steps, elapsed, perSecond);
    if (covered) {
      printf(", \"edges\": %lu, \"edge_count\": %lu, \"corpus\": %d",
             static_cast<unsigned long>(edgesReached), static_cast<unsigned long>(edgeCount),
             corpusSize);
    }
    if (Interrupted()) {
      printf(", \"interrupted\": ");
      PrintJsonText(InterruptName());
    }
    printf("}\n");
  }
  if (Interrupted()) return InterruptedExitStatus();
  return outcome.failed ? 1 : 0;
}
