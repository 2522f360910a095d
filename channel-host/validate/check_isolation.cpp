// Each validate check in a process of its own, which loads the module and gets a device if needed.
#include "channel-host/validate/check_isolation.h"

#include <string.h>

#include "channel-host/harness/channel_rules/host_call.h"
#include "channel-host/harness/device/missing_device.h"
#include "channel-host/harness/heap/module_heap.h"
#include "channel-host/harness/lifetime/module_unload.h"
#include "channel-host/harness/module_file/watched_imports.h"
#include "channel-host/validate/module_messages.h"
#include "host/direct_graphics.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/shown_text.h"
#include "veltrane/engine/engine_control.h"
#include "veltrane/journal/journal.h"

namespace {

// A check that runs without a device too is given the service without one: making a device
// takes most of a check's time under Wine.
GraphicsSettings CheckDevice(const ValidationCheck& check) {
  GraphicsSettings settings;
  settings.width = 8;
  settings.height = 8;
  settings.hasDevice = check.Needs(NeedsDevice);
  return settings;
}

// In the check's process: the module, loaded where the loader takes it (unless the check reads
// only its file), and the host's graphics service shared, as every check expects them.
void RunCheck(int count, const char* const* words) {
  CheckResult result;
  // The words are the check's name and the module's path; any other count is treated like an
  // unknown name. EndCheck does not return, so the code below can rely on a valid index.
  const int index = count == 2 ? FindValidationCheck(words[0], strlen(words[0])) : -1;
  if (index < 0) {
    Fail(result, "a check process started without a known check", "a check's name and a module");
    EndCheck(result);
  }
  const ValidationCheck& check = validationChecks[index];
  ValidationTarget target;
  target.path = words[1];
  // Filled in by hand because a check that reads only the module's file skips the load below and
  // would otherwise see unset fields.
  target.opened = target.entryPointsFound = false;
  target.threadsStartedAtLoad = -1;
  target.typesConstructedAtLoad = 0;
  target.stateChangedAtLoad[0] = '\0';
  StartModuleHeap();
  if (check.Needs(NeedsModuleLoad)) {
    {
      // The block ends the host call as soon as the loader returns, before the module is watched.
      InHostCall call("the module's load");
      LoadTargetModule(target.path, target);
    }
    WatchLoadedModule(target.module);
    // Tells the parent that the loader is done. Without this mark, TakeCheckOutcome blames a crash
    // or hang on the loader.
    MarkIsolatedProgress(CheckLoadedModule);
    result.load = target.entryPointsFound ? Loaded
                  : target.opened         ? LoadWithoutEntryPoints
                                          : LoadRefused;
    KeepLoadError(result, target.loadError, target.path);
    // The check is skipped, not failed. A check that needs the load but not the entry points still
    // runs, with the load's outcome in its result.
    if (check.Needs(NeedsEntryPoints) && !target.entryPointsFound) {
      result.outcome = CheckSkipped;
      FormatText(result.expected, sizeof result.expected, "%s",
                 target.opened ? "needs the entry points" : "the module did not load");
      EndCheck(result);
    }
  }
  StandInDirectGraphics graphics(CheckDevice(check));
  if (check.Needs(NeedsDevice) && !graphics.Device()) {
    result.outcome = CheckSkipped;
    DescribeMissingDevice(graphics.Error(), result.expected, sizeof result.expected);
    EndCheck(result);
  }
  target.graphics = &graphics;
  // The shared pointer is to a local object, which stays valid because this function ends the
  // process through EndCheck and never returns.
  ShareChannel(DirectGraphicsTypeGuid, &graphics);
  JournalSetRecording(true);
  CaptureModuleMessages();
  check.run(target, result);
  EndCheck(result);
}

}  // namespace

const IsolatedWork checkWork = {"check", RunCheck};

// Sends the struct as raw bytes, and the parent compares their count with its own sizeof
// CheckResult.
void EndCheck(const CheckResult& result) {
  const CheckResult reported = WithModuleMessages(result);
  SendIsolatedResult(&reported, sizeof reported);
}

// Sorts the outcome from the most specific cause to the least: the loader, the unload, a timeout,
// then any other missing result. An answer of the right size matches no branch, and `result` keeps
// what it held. The first word of the task must name a known check, as its index is used directly.
void TakeCheckOutcome(const IsolatedTask& task, int timeoutSeconds, CheckResult& result) {
  const IsolatedOutcome& outcome = task.outcome;
  const ValidationCheck& check =
      validationChecks[FindValidationCheck(task.words[0], strlen(task.words[0]))];
  // For example, a crash at progress 0 in a check that loads the module is the loader's; at
  // progress 1 the loader had returned, and the crash falls to the branches below.
  const bool inLoader = check.Needs(NeedsModuleLoad) && outcome.ending != IsolatedAnswered &&
                        outcome.progress < CheckLoadedModule;
  if (inLoader) {
    result = CheckResult();
    result.load = LoaderFailed;
    char reason[sizeof result.loadError];
    DescribeFailureOnFile("the loader", outcome, timeoutSeconds, reason, sizeof reason);
    // The text starts with a colon because it is to follow the module's path.
    result.loadErrorAfterPath = true;
    FormatText(result.loadError, sizeof result.loadError, ": %s", reason);
    // Checks that need the entry points are skipped, so that a failed loader is reported as a
    // failure just by those that load the module without needing them.
    if (check.Needs(NeedsEntryPoints)) {
      result.outcome = CheckSkipped;
      FormatText(result.expected, sizeof result.expected, "the module did not load");
    } else {
      Fail(result, reason, "GetType and InitDLL exported under their plain names");
    }
  } else if (outcome.ending != IsolatedAnswered && outcome.progress == CheckUnloadingModule) {
    char observed[sizeof result.observed];
    DescribeUnloadEnding(outcome, timeoutSeconds, observed, sizeof observed);
    Fail(result, observed, UnloadExpected);
  } else if (outcome.ending == IsolatedTimedOut) {
    FailTimedOut(result, timeoutSeconds);
  } else if (outcome.ending != IsolatedAnswered || outcome.resultSize != sizeof result) {
    FailWithoutResult(
        result, outcome.ending == IsolatedAnswered ? "a result of another size" : outcome.reason);
  }
  // Set after the branches, since the loader branch replaces the whole result.
  result.outputBytes = outcome.outputBytes;
  FormatText(result.outputFirstLine, sizeof result.outputFirstLine, "%s", outcome.outputFirstLine);
}
