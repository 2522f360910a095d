#include "check_isolation.h"

#include <string.h>

#include "../../host/direct_graphics.h"
#include "../../veltrane/engine_control.h"
#include "../../veltrane/format_text.h"
#include "../../veltrane/journal.h"

namespace {

GraphicsSettings CheckDevice() {
  GraphicsSettings settings;
  settings.width = 8;
  settings.height = 8;
  return settings;
}

// In the check's process: the module, loaded where the loader takes it, and the host's graphics
// service shared, as every check expects them.
void RunCheck(int count, const char* const* words) {
  CheckResult result;
  const int check = count == 2 ? FindValidationCheck(words[0], strlen(words[0])) : -1;
  if (check < 0) {
    Fail(result, "a check process started without a known check", "a check's name and a module");
    EndCheck(result);
  }
  ValidationTarget target;
  target.path = words[1];
  target.entryPointsFound = LoadChannelModule(target.path, &target.module, target.loadError,
                                              sizeof target.loadError, &target.opened);
  StandInDirectGraphics graphics(CheckDevice());
  if (!graphics.Device()) {
    char observed[sizeof result.observed];
    FormatText(observed, sizeof observed, "no device for the check: %s", graphics.Error());
    Fail(result, observed, "a device");
    EndCheck(result);
  }
  target.graphics = &graphics;
  ShareChannel(DirectGraphicsTypeGuid, &graphics);
  JournalSetRecording(true);
  CaptureModuleMessages();
  validationChecks[check].run(target, result);
  EndCheck(result);
}

}  // namespace

const IsolatedWork checkWork = {"check", RunCheck};

void EndCheck(const CheckResult& result) {
  const CheckResult reported = WithModuleMessages(result);
  SendIsolatedResult(&reported, sizeof reported);
}

void TakeCheckOutcome(const IsolatedTask& task, int timeoutSeconds, CheckResult& result) {
  const IsolatedOutcome& outcome = task.outcome;
  if (outcome.ending == IsolatedTimedOut) {
    FailTimedOut(result, timeoutSeconds);
  } else if (outcome.ending != IsolatedAnswered || outcome.resultSize != sizeof result) {
    FailWithoutResult(
        result, outcome.ending == IsolatedAnswered ? "a result of another size" : outcome.reason);
  }
  result.outputBytes = outcome.outputBytes;
  FormatText(result.outputFirstLine, sizeof result.outputFirstLine, "%s", outcome.outputFirstLine);
}
