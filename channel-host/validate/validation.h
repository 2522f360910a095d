// The conformance checks that every channel module must pass on the stand-in host.
#pragma once

#include <stddef.h>

#include "channel-host/validate/check_result.h"
#include "channel-host/validate/validation_target.h"

// What a check needs of the host, a flag each. A check's process gives it what it names, and
// skips it, saying why, where it cannot.
enum CheckNeeds : unsigned {
  NeedsNothing = 0,  // it reads the module's file alone
  // The loader's try at the module in the check's process, whatever it made of it.
  NeedsModuleLoad = 1u << 0,
  // The module loaded with both entry points, which takes its load.
  NeedsEntryPoints = NeedsModuleLoad | 1u << 1,
  // A graphics device; without this a check runs where there is none too, given the service
  // without one.
  NeedsDevice = 1u << 2,
};
constexpr CheckNeeds operator|(CheckNeeds first, CheckNeeds second) {
  return CheckNeeds(unsigned(first) | unsigned(second));
}

// What of a check's fault this platform does not let the host see, or null.
struct UnseenHere {
  const char* what = nullptr;
};

// One named check, in the one table of them below (validate --list prints it).
struct ValidationCheck {
  const char* name;
  const char* description;
  void (*run)(ValidationTarget& target, CheckResult& result);
  CheckNeeds needs;
  UnseenHere unseen = {};

  bool Needs(CheckNeeds need) const { return (needs & need) == need; }
};

inline constexpr int MaxValidationChecks = 32;
extern const ValidationCheck validationChecks[];
extern const int validationCheckCount;
// The index of the check of that name, or -1.
int FindValidationCheck(const char* name, size_t length);
