// Runs one check so that a crash in the module fails that check instead of ending the run.
#pragma once

#include "validation.h"

// Natively the check runs in a child process; on Windows in this one.
void RunIsolated(const ValidationCheck& check, ValidationTarget& target, CheckResult& result);
