#include "validation.h"

#include "../veltrane/format_text.h"
#include "check_functions.h"
#include "check_isolation.h"

const ValidationCheck validationChecks[] = {
    {"entry-points", "GetType and InitDLL are exported under their plain names", CheckEntryPoints},
    {"get-type-stable", "GetType returns one address and rewrites the record to the same bytes",
     CheckGetTypeStable},
    {"type-record", "the type record names the type within its room and carries its GUIDs",
     CheckTypeRecord},
    {"file-name", "the file is named after the type record's GUID", CheckFileName},
    {"dependencies", "every dependency DoDependencyInit declares is one the host provides",
     CheckDependencies},
    {"dependencies-cover-lookups", "every type the constructor looks up is declared a dependency",
     CheckDependenciesCoverLookups},
    {"init-dll", "InitDLL gives a new instance each call, and null when its heap has no memory",
     CheckInitDll},
    {"no-service", "without its service an instance is complete, says so once, and calls nothing",
     CheckWithoutService},
    {"child-slots", "the child slots are declared with a record for each slot it names",
     CheckChildSlots},
    {"pass-empty-slots", "a pass with every child slot empty returns", CheckPassWithEmptySlots},
    {"pass-no-device", "a pass without a device clears nothing", CheckPassWithoutDevice},
    {"pass-frame-rendered", "a second pass in the same frame clears nothing",
     CheckPassInRenderedFrame},
    {"pass-allocates-nothing", "a pass makes no heap allocation", CheckPassAllocatesNothing},
    {"many-frames", "an instance clears once in every frame, after a copy and after a load too",
     CheckManyFrames},
    {"clear-arguments", "every Clear of a pass is one the device takes, with a stencil or none",
     CheckClearArguments},
    {"copies", "copy construction and assignment keep the settings and look nothing up",
     CheckCopies},
    {"save-load-fixed-point", "saving what was loaded gives the same bytes again",
     CheckSaveLoadFixedPoint},
    {"damaged-files", "damaged channel files load cleanly and leave the instance usable",
     CheckDamagedFiles},
    {"settings-round-trip", "each block the channel saves is read back from the file",
     CheckSettingsRoundTrip},
    {"virtual-delete", "deleting through the virtual destructor runs the base's once",
     CheckVirtualDelete},
};

const int validationCheckCount = sizeof validationChecks / sizeof validationChecks[0];
static_assert(sizeof validationChecks / sizeof validationChecks[0] <= MaxValidationChecks,
              "validate selects checks in a room of MaxValidationChecks");

Ozm_Channel* NewChannel(ValidationTarget& target) {
  static int calls = 0;
  ++calls;
  Ozm_Channel* channel = target.module.initDll();
  if (!channel) {
    CheckResult result;
    char observed[64];
    FormatText(observed, sizeof observed, "InitDLL gave null on its call %d in this check", calls);
    Fail(result, observed, "a new channel on every call");
    EndCheck(result);
  }
  return channel;
}

void Fail(CheckResult& result, const char* observed, const char* expected) {
  result.outcome = CheckFailed;
  FormatText(result.observed, sizeof result.observed, "%s", observed);
  FormatText(result.expected, sizeof result.expected, "%s", expected);
}
