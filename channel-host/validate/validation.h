// The conformance checks that every channel module must pass on the stand-in host.
#pragma once

#include <stddef.h>

#include "../../veltrane/module_loader.h"
#include "../../veltrane/standin_direct_graphics.h"

enum CheckOutcome { CheckPassed, CheckFailed, CheckSkipped };

struct CheckResult {
  CheckOutcome outcome = CheckPassed;
  char observed[256] = "";
  char expected[256] = "";  // for a skip: why
  char said[256] = "";      // what the module showed through ShowDebugMessage, quoted
  // What the check's process wrote to standard output and error: how much, and its first line.
  unsigned long long outputBytes = 0;
  char outputFirstLine[128] = "";
};

// What every check runs against: the module, loaded once, and the host's graphics service.
struct ValidationTarget {
  const char* path;
  ChannelModule module;
  bool opened;            // the loader took the file
  bool entryPointsFound;  // and it has both entry points
  char loadError[512];    // why not, when it is not both
  StandInDirectGraphics* graphics;
};

// One named check, in the one table of them below (validate --list prints it).
struct ValidationCheck {
  const char* name;
  const char* description;
  void (*run)(ValidationTarget& target, CheckResult& result);
  bool needsEntryPoints = true;  // false: it reads the module's file, loaded or not
};

inline constexpr int MaxValidationChecks = 32;
extern const ValidationCheck validationChecks[];
extern const int validationCheckCount;
// The index of the check of that name, or -1.
int FindValidationCheck(const char* name, size_t length);

// Sets `result` to a failure with what was observed against what was expected.
void Fail(CheckResult& result, const char* observed, const char* expected);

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
