// What one check found, and the ways a check records it.
#pragma once

enum CheckOutcome { CheckPassed, CheckFailed, CheckSkipped };

// What the loader made of the module in a check's process.
enum ModuleLoad { LoadNotTried, LoadRefused, LoadWithoutEntryPoints, Loaded, LoaderFailed };

struct CheckResult {
  CheckOutcome outcome = CheckPassed;
  char observed[384] = "";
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
