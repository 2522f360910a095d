// What the module shows through ShowDebugMessage during a check, kept for the check's report.
#pragma once

#include "channel-host/validate/check_result.h"

// Takes the module's debug messages for the report of the check that runs; WithModuleMessages
// gives the result with them.
void CaptureModuleMessages();
CheckResult WithModuleMessages(const CheckResult& result);
