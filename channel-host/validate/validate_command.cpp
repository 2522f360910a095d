// `channel-host validate`: its options, the checks run side by side, and the report.
#include "channel-host/validate/validate_command.h"

#include <stdio.h>
#include <string.h>

#include "channel-host/cli/command_line.h"
#include "channel-host/cli/given_files.h"
#include "channel-host/cli/option_reader.h"
#include "channel-host/cli/standard_output.h"
#include "channel-host/harness/isolation/interrupts.h"
#include "channel-host/harness/module_file/module_file.h"
#include "channel-host/validate/check_functions.h"
#include "channel-host/validate/check_isolation.h"
#include "channel-host/validate/junit_report.h"
#include "channel-host/validate/validation.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/shown_text.h"

namespace {

const int DefaultTimeoutSeconds = 10;
const int MaxTimeoutSeconds = 86400;

const int MaxJobs = 256;

struct ValidateOptions {
  const char* modulePath = nullptr;
  bool json = false;
  bool list = false;
  bool allowSkips = false;
  const char* junitPath = nullptr;
  int timeoutSeconds = DefaultTimeoutSeconds;
  int jobs = 0;  // 0: one for each processor
  bool selected[MaxValidationChecks] = {};
  bool anySelected = false;
};

// Check names, comma-separated; every name must be one of the checks.
bool SelectChecks(const char* list, void* context, char* error, size_t errorSize) {
  ValidateOptions* options = static_cast<ValidateOptions*>(context);
  for (const char* name = list;;) {
    const char* comma = strchr(name, ',');
    const size_t length = comma ? static_cast<size_t>(comma - name) : strlen(name);
    if (length == 0) {
      FormatText(error, errorSize, "--only \"%s\" holds an empty check name", list);
      return false;
    }
    const int check = FindValidationCheck(name, length);
    if (check < 0) {
      char known[1024] = "";
      for (int i = 0; i < validationCheckCount; ++i) {
        FormatText(known + strlen(known), sizeof known - strlen(known), " %s",
                   validationChecks[i].name);
      }
      FormatText(error, errorSize, "no check is named \"%.*s\"; the checks are:%s",
                 static_cast<int>(length), name, known);
      return false;
    }
    options->selected[check] = options->anySelected = true;
    if (!comma) return true;
    name = comma + 1;
  }
}

bool ParseValidateOptions(int count, char** arguments, ValidateOptions* options) {
  Option junit = TextOption("--junit", &options->junitPath, "the file to write the report to");
  junit.emptyIsMissing = true;
  Option rows[] = {
      FlagOption("--list", &options->list),
      FlagOption("--json", &options->json),
      FlagOption("--allow-skips", &options->allowSkips),
      WholeNumberOption("--timeout", 1, MaxTimeoutSeconds, &options->timeoutSeconds),
      WholeNumberOption("--jobs", 1, MaxJobs, &options->jobs),
      junit,
      ReadOption("--only", SelectChecks, options, "check names"),
  };
  const OptionTable table{rows, sizeof rows / sizeof *rows, nullptr};
  char error[MessageRoom];
  if (!ReadOptions(count, arguments, table, &options->modulePath, error, sizeof error)) {
    WrongUse("validate", "%s", error);
    return false;
  }
  // --list takes nothing else: the first word that is not it, an option's value never being so.
  const char* other = nullptr;
  for (int i = 0; i < count && !other; ++i) {
    if (strcmp(arguments[i], "--list") != 0) other = arguments[i];
  }
  if (options->list && other) {
    WrongUse("validate", "--list prints the checks and takes nothing else, not \"%s\"", other);
    return false;
  }
  if (!options->list && !options->modulePath) {
    WrongUse("validate", "validate needs the module file to check");
    return false;
  }
  return true;
}

const char* OutcomeName(CheckOutcome outcome, bool json) {
  if (outcome == CheckPassed) return "pass";
  if (outcome == CheckSkipped) return "skip";
  return json ? "fail" : "FAIL";
}

// The longest check name: the width of the name column, the same whichever checks run.
int NameWidth() {
  size_t width = 0;
  for (int i = 0; i < validationCheckCount; ++i) {
    const size_t length = strlen(validationChecks[i].name);
    if (length > width) width = length;
  }
  return static_cast<int>(width);
}

// A skip's line names no reason: the reasons follow the table, each once (see PrintSkipReasons).
void PrintResult(const ValidationCheck& check, const CheckResult& result, bool json, bool first) {
  if (json) {
    printf("%s\n    {\"name\": ", first ? "" : ",");
    PrintJsonText(check.name);
    printf(", \"result\": \"%s\"", OutcomeName(result.outcome, true));
    if (result.outcome == CheckFailed) {
      printf(", \"observed\": ");
      PrintJsonText(result.observed);
    }
    if (result.outcome != CheckPassed) {
      printf(", \"%s\": ", result.outcome == CheckFailed ? "expected" : "reason");
      PrintJsonText(result.expected);
    }
    if (result.said[0]) {
      printf(", \"said\": ");
      PrintJsonText(result.said);
    }
    if (check.unseen.what && result.outcome == CheckPassed) {
      printf(", \"not_seen_here\": ");
      PrintJsonText(check.unseen.what);
    }
    if (result.outputBytes) {
      printf(", \"output\": {\"bytes\": %llu, \"first_line\": ", result.outputBytes);
      PrintJsonText(result.outputFirstLine);
      printf("}");
    }
    printf("}");
    return;
  }
  printf("%-*s  %s", NameWidth(), check.name, OutcomeName(result.outcome, false));
  if (result.outcome == CheckFailed) {
    printf("  observed: %s; expected: %s", result.observed, result.expected);
  }
  if (result.said[0]) printf("  module said: %s", result.said);
  if (check.unseen.what && result.outcome == CheckPassed)
    printf("  (not seen here: %s)", check.unseen.what);
  if (result.outputBytes) {
    printf("  module wrote %llu byte%s: \"%s\"", result.outputBytes,
           result.outputBytes == 1 ? "" : "s", result.outputFirstLine);
  }
  printf("\n");
}

// One run of the selected checks, side by side, printed in the table's order as they end.
struct ValidationRun {
  const ValidateOptions* options;
  int checks[MaxValidationChecks];  // indexes into the table, in its order
  CheckResult results[MaxValidationChecks];
  bool ended[MaxValidationChecks];
  int count = 0;
  int printed = 0;  // the checks up to here are printed, or left out after an interrupt
  int shown = 0;
  int passed = 0, failed = 0, skipped = 0;
  bool interfaceBroken = false;
};

// Too large for the stack of every platform (the Windows build has no stack probe).
ValidationRun validationRun;
IsolatedTask checkTasks[MaxValidationChecks];

// Prints the checks that have ended up to the first that has not; after an interrupt, every
// check that ended, leaving out the others.
void PrintEndedInOrder(ValidationRun& run) {
  for (; run.printed < run.count && (run.ended[run.printed] || Interrupted()); ++run.printed) {
    if (!run.ended[run.printed]) continue;
    const ValidationCheck& check = validationChecks[run.checks[run.printed]];
    CheckResult& result = run.results[run.printed];
    if (check.Needs(NeedsEntryPoints) && run.interfaceBroken && result.outcome != CheckSkipped) {
      // Windows refuses such a module; Wine loads it with stubs that end whatever calls them.
      CheckResult refused;
      refused.outcome = CheckSkipped;
      strcpy(refused.expected, "needs a sound binary interface");
      result = refused;
    }
    run.interfaceBroken |= check.run == CheckBinaryInterface && result.outcome == CheckFailed;
    run.passed += result.outcome == CheckPassed;
    run.failed += result.outcome == CheckFailed;
    run.skipped += result.outcome == CheckSkipped;
    PrintResult(check, result, run.options->json, run.shown++ == 0);
  }
  FlushStandardOutput();
}

void CheckEnded(IsolatedTask& task, void* context) {
  ValidationRun& run = *static_cast<ValidationRun*>(context);
  const int at = static_cast<int>(static_cast<CheckResult*>(task.result) - run.results);
  TakeCheckOutcome(task, run.options->timeoutSeconds, run.results[at]);
  run.ended[at] = true;
  PrintEndedInOrder(run);
}

bool EndedSkipped(const ValidationRun& run, int at) {
  return run.ended[at] && run.results[at].outcome == CheckSkipped;
}

// Each reason for a skip once, with the checks it covers: without a display, say, a dozen checks
// skip for the same long reason.
void PrintSkipReasons(const ValidationRun& run) {
  bool told[MaxValidationChecks] = {};
  for (int i = 0; i < run.count; ++i) {
    if (told[i] || !EndedSkipped(run, i)) continue;
    const char* reason = run.results[i].expected;
    int covered = 0;
    for (int j = i; j < run.count; ++j) {
      covered += EndedSkipped(run, j) && !strcmp(run.results[j].expected, reason);
    }
    printf("%d check%s skipped:", covered, covered == 1 ? "" : "s");
    for (int j = i; j < run.count; ++j) {
      if (!EndedSkipped(run, j) || strcmp(run.results[j].expected, reason)) continue;
      printf("%s %s", j == i ? "" : ",", validationChecks[run.checks[j]].name);
      told[j] = true;
    }
    printf("\n  because: %s\n", reason);
  }
}

// What the checks' processes made of loading the module: why it is not a module the host can
// use, or null.
const CheckResult* LoadFailure(const ValidationRun& run) {
  for (int i = 0; i < run.count; ++i) {
    const ModuleLoad load = run.results[i].load;
    if (load != LoadNotTried && load != Loaded) return &run.results[i];
  }
  return nullptr;
}

int ListChecks() {
  const int nameWidth = NameWidth();
  for (int i = 0; i < validationCheckCount; ++i) {
    const ValidationCheck& check = validationChecks[i];
    printf("%-*s  %s%s%s%s\n", nameWidth, check.name, check.description,
           check.unseen.what ? " (not seen here: " : "", check.unseen.what ? check.unseen.what : "",
           check.unseen.what ? ")" : "");
  }
  return 0;
}

}  // namespace

int ValidateCommand(int count, char** arguments) {
  ValidateOptions options;
  if (!ParseValidateOptions(count, arguments, &options)) return ExitWrongUse;
  if (options.list) return ListChecks();
  char error[MessageRoom];
  const NamedFile report = {"--junit", options.junitPath};
  const NamedFile module = {"the module", options.modulePath};
  if (!GivenFilesUsable(&report, 1, &module, 1)) return ExitWrongUse;
  if (!LookAtModuleFile(options.modulePath, error, sizeof error)) {
    fprintf(stderr, "channel-host: %s\n", error);
    return ExitWrongUse;
  }

  ValidationRun& run = validationRun;
  run.options = &options;
  IsolatedTask* tasks = checkTasks;
  const char* words[MaxValidationChecks][2];
  for (int i = 0; i < validationCheckCount; ++i) {
    if (options.anySelected && !options.selected[i]) continue;
    const int at = run.count++;
    run.checks[at] = i;
    run.ended[at] = false;
    words[at][0] = validationChecks[i].name;
    words[at][1] = options.modulePath;
    tasks[at].work = &checkWork;
    tasks[at].wordCount = 2;
    tasks[at].words = words[at];
    tasks[at].result = &run.results[at];
    tasks[at].resultRoom = sizeof run.results[at];
  }
  if (options.json) {
    printf("{\"module\": ");
    PrintJsonText(options.modulePath);
    printf(", \"checks\": [");
  }
  IsolationLimits limits;
  limits.timeoutSeconds = options.timeoutSeconds;
  CatchInterrupts();
  RunIsolatedTasks(tasks, run.count, options.jobs ? options.jobs : ProcessorCount(), limits,
                   CheckEnded, &run);
  PrintEndedInOrder(run);
  // The file first: a reader of standard output that stops early loses it nothing.
  bool written = true;
  if (options.junitPath) {
    JunitCase cases[MaxValidationChecks];
    char unfinished[64];
    FormatText(unfinished, sizeof unfinished, "not ended: interrupted by %s", InterruptName());
    for (int i = 0; i < run.count; ++i) {
      cases[i] = {validationChecks[run.checks[i]].name, &run.results[i],
                  run.ended[i] ? nullptr : unfinished};
    }
    written = WriteJunitReport(options.junitPath, options.modulePath, cases, run.count, error,
                               sizeof error);
  }
  const int total = run.passed + run.failed + run.skipped;
  if (!options.json) PrintSkipReasons(run);
  if (options.json) {
    printf("\n  ], \"passed\": %d, \"failed\": %d, \"skipped\": %d", run.passed, run.failed,
           run.skipped);
    if (Interrupted()) {
      printf(", \"interrupted\": ");
      PrintJsonText(InterruptName());
      printf(", \"not_ended\": %d", run.count - total);
    }
    printf("}\n");
  } else if (Interrupted()) {
    printf("interrupted by %s: %d of %d checks ended: %d passed, %d failed, %d skipped\n",
           InterruptName(), total, run.count, run.passed, run.failed, run.skipped);
  } else {
    printf("%d check%s: %d passed, %d failed, %d skipped\n", total, total == 1 ? "" : "s",
           run.passed, run.failed, run.skipped);
  }
  FlushStandardOutput();
  const CheckResult* loadFailure = LoadFailure(run);
  if (loadFailure) {
    fprintf(stderr, "channel-host: %s%s\n",
            loadFailure->loadErrorAfterPath ? ShownPath(options.modulePath).text : "",
            loadFailure->loadError);
  }
  if (!written) fprintf(stderr, "channel-host: %s\n", error);
  if (Interrupted()) return InterruptedExitStatus();
  if (loadFailure || !written) return ExitWrongUse;
  if (run.failed) return 1;
  if (run.skipped && !options.allowSkips) {
    // A run that lacked what a check needs (a display, say) has not checked the module there.
    fprintf(stderr,
            "channel-host: %d check%s skipped, which is not a pass (--allow-skips accepts "
            "skips)\n",
            run.skipped, run.skipped == 1 ? " was" : "s were");
    return 1;
  }
  return 0;
}
