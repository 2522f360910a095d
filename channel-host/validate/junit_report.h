// The validator's results as JUnit XML, the form CI test reporters read: one testcase per
// check, a failure with what was observed and expected, a skip with its reason, an error for a
// check that never ended.
#pragma once

#include <stddef.h>

#include "channel-host/validate/check_result.h"

struct JunitCase {
  const char* name;
  const CheckResult* result;
  const char* unfinished;  // why the check has no result (an interrupt), or null
};

// Saves the report as the host saves every file; false with a one-line reason when it cannot.
bool WriteJunitReport(const char* path, const char* modulePath, const JunitCase* cases, int count,
                      char* error, size_t errorSize);
