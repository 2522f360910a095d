#include "validate_command.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "../../host/direct_graphics.h"
#include "../../veltrane/engine_control.h"
#include "../../veltrane/format_text.h"
#include "../../veltrane/journal.h"
#include "../command_line.h"
#include "check_functions.h"
#include "check_isolation.h"
#include "validation.h"

namespace {

const int DefaultTimeoutSeconds = 10;
const int MaxTimeoutSeconds = 86400;

struct ValidateOptions {
  const char* modulePath = nullptr;
  bool json = false;
  int timeoutSeconds = DefaultTimeoutSeconds;
  bool selected[MaxValidationChecks] = {};
  bool anySelected = false;
};

// Check names, comma-separated; every name must be one of the checks.
bool SelectChecks(const char* list, ValidateOptions* options) {
  for (const char* name = list;;) {
    const char* comma = strchr(name, ',');
    const size_t length = comma ? static_cast<size_t>(comma - name) : strlen(name);
    if (length == 0) {
      WrongUse("validate", "--only \"%s\" holds an empty check name", list);
      return false;
    }
    const int check = FindValidationCheck(name, length);
    if (check < 0) {
      char known[1024] = "";
      for (int i = 0; i < validationCheckCount; ++i) {
        FormatText(known + strlen(known), sizeof known - strlen(known), " %s",
                   validationChecks[i].name);
      }
      WrongUse("validate", "no check is named \"%.*s\"; the checks are:%s",
               static_cast<int>(length), name, known);
      return false;
    }
    options->selected[check] = options->anySelected = true;
    if (!comma) return true;
    name = comma + 1;
  }
}

bool ParseValidateOptions(int count, char** arguments, ValidateOptions* options) {
  for (int i = 0; i < count; ++i) {
    if (!strcmp(arguments[i], "--json")) {
      options->json = true;
    } else if (!strcmp(arguments[i], "--timeout")) {
      char* end = nullptr;
      const long seconds = i + 1 < count ? strtol(arguments[i + 1], &end, 10) : 0;
      if (i + 1 == count || *end != '\0' || seconds < 1 || seconds > MaxTimeoutSeconds) {
        WrongUse("validate", "--timeout needs whole seconds from 1 to %d, not \"%s\"",
                 MaxTimeoutSeconds, i + 1 < count ? arguments[i + 1] : "");
        return false;
      }
      options->timeoutSeconds = static_cast<int>(seconds);
      ++i;
    } else if (!strcmp(arguments[i], "--only")) {
      if (i + 1 == count) {
        WrongUse("validate", "--only needs check names");
        return false;
      }
      if (!SelectChecks(arguments[++i], options)) return false;
    } else if (arguments[i][0] == '-') {
      WrongUse("validate", "unknown option \"%s\"", arguments[i]);
      return false;
    } else if (options->modulePath) {
      WrongUse("validate", "one module at a time: \"%s\" is one too many", arguments[i]);
      return false;
    } else {
      options->modulePath = arguments[i];
    }
  }
  if (!options->modulePath) {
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
    if (result.outputBytes) {
      printf(", \"output\": {\"bytes\": %llu, \"first line\": ", result.outputBytes);
      PrintJsonText(result.outputFirstLine);
      printf("}");
    }
    printf("}");
    return;
  }
  printf("%-24s %s", check.name, OutcomeName(result.outcome, false));
  if (result.outcome == CheckFailed) {
    printf("  observed: %s; expected: %s", result.observed, result.expected);
  } else if (result.outcome == CheckSkipped) {
    printf("  (%s)", result.expected);
  }
  if (result.said[0]) printf("  module said: %s", result.said);
  if (result.outputBytes) {
    printf("  module wrote %llu byte%s: \"%s\"", result.outputBytes,
           result.outputBytes == 1 ? "" : "s", result.outputFirstLine);
  }
  printf("\n");
}

// The module, loaded where the loader takes it, and the host's graphics service shared, as
// every check expects them; false with a one-line error when there is no device.
bool PrepareTarget(const char* path, ValidationTarget& target, StandInDirectGraphics& graphics) {
  target.path = path;
  target.entryPointsFound = LoadChannelModule(path, &target.module, target.loadError,
                                              sizeof target.loadError, &target.opened);
  if (!graphics.Device()) {
    fprintf(stderr, "channel-host: no device for the checks: %s\n", graphics.Error());
    return false;
  }
  target.graphics = &graphics;
  ShareChannel(DirectGraphicsTypeGuid, &graphics);
  JournalSetRecording(true);
  return true;
}

GraphicsSettings CheckDevice() {
  GraphicsSettings settings;
  settings.width = 8;
  settings.height = 8;
  return settings;
}

}  // namespace

int ValidateCommand(int count, char** arguments) {
  if (count == 1 && !strcmp(arguments[0], "--list")) {
    for (int i = 0; i < validationCheckCount; ++i) {
      printf("%-26s %s\n", validationChecks[i].name, validationChecks[i].description);
    }
    return 0;
  }
  ValidateOptions options;
  if (!ParseValidateOptions(count, arguments, &options)) return ExitWrongUse;

  ValidationTarget target;
  StandInDirectGraphics graphics(CheckDevice());
  if (!PrepareTarget(options.modulePath, target, graphics)) return ExitWrongUse;
  if (!target.opened) fprintf(stderr, "channel-host: %s\n", target.loadError);

  int passed = 0, failed = 0, skipped = 0;
  if (options.json) {
    printf("{\"module\": ");
    PrintJsonText(options.modulePath);
    printf(", \"checks\": [");
  }
  bool first = true;
  bool interfaceBroken = false;
  for (int i = 0; i < validationCheckCount; ++i) {
    if (options.anySelected && !options.selected[i]) continue;
    const ValidationCheck& check = validationChecks[i];
    CheckResult result;
    JournalReset();
    if (check.needsEntryPoints && !target.entryPointsFound) {
      result.outcome = CheckSkipped;
      strcpy(result.expected, target.opened ? "needs the entry points" : "the module did not load");
    } else if (check.needsEntryPoints && interfaceBroken) {
      // Windows refuses such a module; Wine loads it with stubs that end whatever calls them.
      result.outcome = CheckSkipped;
      strcpy(result.expected, "needs a sound binary interface");
    } else {
      const char* words[] = {check.name, options.modulePath};
      IsolatedTask task;
      task.work = &checkWork;
      task.wordCount = 2;
      task.words = words;
      task.result = &result;
      task.resultRoom = sizeof result;
      IsolationLimits limits;
      limits.timeoutSeconds = options.timeoutSeconds;
      RunIsolatedTasks(&task, 1, 1, limits);
      TakeCheckOutcome(task, options.timeoutSeconds, result);
      interfaceBroken |= check.run == CheckBinaryInterface && result.outcome == CheckFailed;
    }
    passed += result.outcome == CheckPassed;
    failed += result.outcome == CheckFailed;
    skipped += result.outcome == CheckSkipped;
    PrintResult(check, result, options.json, first);
    first = false;
  }
  if (options.json) {
    printf("\n  ], \"passed\": %d, \"failed\": %d, \"skipped\": %d}\n", passed, failed, skipped);
  } else {
    printf("%d checks: %d passed, %d failed, %d skipped\n", passed + failed + skipped, passed,
           failed, skipped);
  }
  JournalSetRecording(false);
  ShareChannel(DirectGraphicsTypeGuid, nullptr);
  if (target.entryPointsFound) UnloadChannelModule(&target.module);
  if (!target.opened) return ExitWrongUse;
  return failed ? 1 : 0;
}
