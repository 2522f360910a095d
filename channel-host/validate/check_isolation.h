// Runs each check in a process of its own, so that a crash, a hang or an early exit of the
// module fails that check only and the run goes on.
#pragma once

#include "validation.h"

// `result` is what the check found, or why its process gave no result: it crashed, took longer
// than `timeoutSeconds`, or ended first.
void RunIsolated(const ValidationCheck& check, ValidationTarget& target, int timeoutSeconds,
                 CheckResult& result);

// In a check's own process: ends the check at once with `result`.
[[noreturn]] void EndCheck(const CheckResult& result);

#if defined(_WIN32)
// The hidden first argument of `validate` with which channel-host.exe starts itself for a check:
// validate --run-check NAME RESULT_HANDLE [--timeout SECONDS] MODULE.
inline constexpr char RunCheckArgument[] = "--run-check";
// The check's process: runs the named check on `target` and sends its result through the
// inherited pipe handle given in text.
int RunCheckProcess(const ValidationCheck& check, ValidationTarget& target,
                    const char* resultHandle);
#endif
