// Each check runs in a process of its own (harness/process_isolation.h), which loads the module
// itself: a crash, a hang, an early exit or anything the module writes fails that check only,
// and the run goes on.
#pragma once

#include "channel-host/harness/isolation/process_isolation.h"
#include "channel-host/validate/validation.h"

// The work of one check; its words: CHECK_NAME MODULE_PATH.
extern const IsolatedWork checkWork;

// The steps a check's process marks: once the loader has returned, and as it unloads the module.
inline constexpr unsigned CheckLoadedModule = 1;
inline constexpr unsigned CheckUnloadingModule = 2;
// What the check that unloads the module expects of it.
inline constexpr char UnloadExpected[] =
    "an unload that ends and leaves nothing running or changed";

// In a check's own process: ends the check at once with `result`.
[[noreturn]] void EndCheck(const CheckResult& result);

// The result of a check from its process's outcome: what the check sent, or a failure that says
// why there is none (its loader crashed or hung, in a check that loads the module: LoaderFailed);
// with what the process wrote.
void TakeCheckOutcome(const IsolatedTask& task, int timeoutSeconds, CheckResult& result);
