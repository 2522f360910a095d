#include "validation.h"

#include <string.h>

#include "../../veltrane/engine_control.h"
#include "../../veltrane/format_text.h"
#include "check_functions.h"
#include "check_isolation.h"

const ValidationCheck validationChecks[] = {
    {"entry-points", "the loader takes the module and finds GetType and InitDLL", CheckEntryPoints,
     false},
    {"binary-interface",
     "the file exports both entry points plainly and imports only what the host exports",
     CheckBinaryInterface, false},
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

int FindValidationCheck(const char* name, size_t length) {
  for (int i = 0; i < validationCheckCount; ++i) {
    if (strlen(validationChecks[i].name) == length &&
        strncmp(validationChecks[i].name, name, length) == 0) {
      return i;
    }
  }
  return -1;
}

namespace {

// Each distinct message once, with how often it came.
struct ModuleMessage {
  char text[96];
  int times;
};
const int MaxModuleMessages = 8;
ModuleMessage moduleMessages[MaxModuleMessages];
int moduleMessageCount;

void NoteModuleMessage(const char* text) {
  for (int i = 0; i < moduleMessageCount; ++i) {
    if (strncmp(moduleMessages[i].text, text, sizeof moduleMessages[i].text - 1) == 0) {
      ++moduleMessages[i].times;
      return;
    }
  }
  if (moduleMessageCount == MaxModuleMessages) return;
  ModuleMessage& message = moduleMessages[moduleMessageCount++];
  FormatText(message.text, sizeof message.text, "%s", text);
  message.times = 1;
}

}  // namespace

void CaptureModuleMessages() {
  moduleMessageCount = 0;
  SetDebugMessageReceiver(NoteModuleMessage);
}

// `"first"; "second" (3 times)`, as much as the room holds.
CheckResult WithModuleMessages(const CheckResult& result) {
  CheckResult reported = result;
  char* said = reported.said;
  for (int i = 0; i < moduleMessageCount; ++i) {
    const size_t used = strlen(said);
    char times[24] = "";
    if (moduleMessages[i].times > 1)
      FormatText(times, sizeof times, " (%d times)", moduleMessages[i].times);
    FormatText(said + used, sizeof reported.said - used, "%s\"%s\"%s", used ? "; " : "",
               moduleMessages[i].text, times);
  }
  return reported;
}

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

void FailTimedOut(CheckResult& result, int timeoutSeconds) {
  char observed[64];
  char expected[64];
  FormatText(observed, sizeof observed, "timed out after %d s", timeoutSeconds);
  FormatText(expected, sizeof expected, "returns within %d s", timeoutSeconds);
  Fail(result, observed, expected);
}

void FailWithoutResult(CheckResult& result, const char* ending) {
  Fail(result, ending, "returns");
}

void Fail(CheckResult& result, const char* observed, const char* expected) {
  result.outcome = CheckFailed;
  FormatText(result.observed, sizeof result.observed, "%s", observed);
  FormatText(result.expected, sizeof result.expected, "%s", expected);
}
