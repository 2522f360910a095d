// The conformance checks that every channel module must pass on the stand-in host.
#pragma once

#include <stddef.h>

#include "veltrane/base/shown_text.h"
#include "veltrane/graphics/standin_direct_graphics.h"
#include "veltrane/module_file/module_loader.h"

enum CheckOutcome { CheckPassed, CheckFailed, CheckSkipped };

// What the loader made of the module in a check's process.
enum ModuleLoad { LoadNotTried, LoadRefused, LoadWithoutEntryPoints, Loaded, LoaderFailed };

struct CheckResult {
  CheckOutcome outcome = CheckPassed;
  char observed[256] = "";
  char expected[256] = "";  // for a skip: why
  char said[256] = "";      // what the module showed through ShowDebugMessage, quoted
  ModuleLoad load = LoadNotTried;
  // Why it did not load, after the module's path when loadErrorAfterPath (the path, which may be
  // long, is not sent back: the line on standard error names it whole).
  bool loadErrorAfterPath = false;
  char loadError[512] = "";
  // What the check's process wrote to standard output and error: how much, and its first line.
  unsigned long long outputBytes = 0;
  char outputFirstLine[128] = "";
};

// What every check runs against: the module, loaded once, and the host's graphics service.
struct ValidationTarget {
  const char* path;
  ChannelModule module;
  bool opened;                  // the loader took the file
  bool entryPointsFound;        // and it has both entry points
  char loadError[MessageRoom];  // why not, when it is not both
  // What the load did besides: threads it left running (-1 when they cannot be counted), how
  // often the host's ChannelType constructor ran meanwhile, and the host's state it changed.
  int threadsStartedAtLoad;
  unsigned long typesConstructedAtLoad;
  char stateChangedAtLoad[192];  // what of the host's state the load changed, or empty
  StandInDirectGraphics* graphics;
};

// One named check, in the one table of them below (validate --list prints it).
struct ValidationCheck {
  const char* name;
  const char* description;
  void (*run)(ValidationTarget& target, CheckResult& result);
  bool needsEntryPoints = true;  // false: it reads the module's file, loaded or not
  // What of its fault this platform does not let the host see, or null.
  const char* unseen = nullptr;
  bool needsDevice = true;  // false: it runs where there is no graphics device too
};

inline constexpr int MaxValidationChecks = 32;
extern const ValidationCheck validationChecks[];
extern const int validationCheckCount;
// The index of the check of that name, or -1.
int FindValidationCheck(const char* name, size_t length);

// Loads the module at `path` into `target` as the loader does, watching what the load does;
// false when it is no channel module (target.loadError says why).
bool LoadTargetModule(const char* path, ValidationTarget& target);

// Keeps the loader's `message` in `result`, without the module's `path` when it leads it.
void KeepLoadError(CheckResult& result, const char* message, const char* path);

// Sets `result` to a failure with what was observed against what was expected.
void Fail(CheckResult& result, const char* observed, const char* expected);
// The same with what was observed of the module's file at `path`: the path leading `message` is
// named "the module" (the line on standard error names it whole).
void FailOnModuleFile(CheckResult& result, const char* message, const char* path,
                      const char* expected);

// A check whose process gave no result: it took longer than its time, or ended first in a way
// `ending` says ("crashed: ...").
void FailTimedOut(CheckResult& result, int timeoutSeconds);
void FailWithoutResult(CheckResult& result, const char* ending);

// Takes the module's debug messages for the report of the check that runs; WithModuleMessages
// gives the result with them.
void CaptureModuleMessages();
CheckResult WithModuleMessages(const CheckResult& result);

// A new channel from InitDLL; when InitDLL gives null instead, the check ends there with a
// failure that says so.
Ozm_Channel* NewChannel(ValidationTarget& target);
