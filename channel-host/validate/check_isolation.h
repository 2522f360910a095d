// Each check runs in a process of its own (harness/process_isolation.h), which loads the module
// itself: a crash, a hang, an early exit or anything the module writes fails that check only,
// and the run goes on.
#pragma once

#include "../harness/process_isolation.h"
#include "validation.h"

// The work of one check; its words: CHECK_NAME MODULE_PATH.
extern const IsolatedWork checkWork;

// In a check's own process: ends the check at once with `result`.
[[noreturn]] void EndCheck(const CheckResult& result);

// The result of a check from its process's outcome: what the check sent, or a failure that says
// why there is none; with what the process wrote.
void TakeCheckOutcome(const IsolatedTask& task, int timeoutSeconds, CheckResult& result);
