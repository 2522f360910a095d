#include "channel-host/validate/validation.h"

#include <string.h>

#include "channel-host/harness/channel_rules/host_call.h"
#include "channel-host/harness/host_state/host_state.h"
#include "channel-host/harness/lifetime/thread_watch.h"
#include "channel-host/validate/check_functions.h"
#include "channel-host/validate/check_isolation.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/shown_text.h"
#include "veltrane/engine/engine_control.h"

#if defined(_WIN32)
#define NATIVE_OR_WINDOWS(native, windows) windows
#else
#define NATIVE_OR_WINDOWS(native, windows) native
#endif

const ValidationCheck validationChecks[] = {
    {"entry-points", "the loader takes the module and finds GetType and InitDLL", CheckEntryPoints,
     false, nullptr, false},
    {"binary-interface",
     "the file exports both entry points plainly and imports only the host's interface",
     CheckBinaryInterface, false, nullptr, false},
    {"get-type-stable", "GetType returns one address and rewrites the record to the same bytes",
     CheckGetTypeStable, true, nullptr, false},
    {"type-record", "the type record names the type within its room and carries its GUIDs",
     CheckTypeRecord, true, nullptr, false},
    {"type-built-at-load", "the type record is a static ChannelType, built by the host at load",
     CheckTypeBuiltAtLoad, true, nullptr, false},
    {"file-name", "the file is named after the type record's GUID", CheckFileName, true, nullptr,
     false},
    {"dependencies", "every dependency DoDependencyInit declares is one the host provides",
     CheckDependencies, true, nullptr, false},
    {"dependencies-cover-lookups",
     "every type looked up, in any call of an instance, is declared a dependency",
     CheckDependenciesCoverLookups},
    {"init-dll", "InitDLL gives a new instance each call, and null when its heap has no memory",
     CheckInitDll, true, nullptr, false},
    {"channel-name", "construction gives the channel its name", CheckChannelName, true, nullptr,
     false},
    {"no-service", "without its service an instance is complete, says so once, and calls nothing",
     CheckWithoutService, true, nullptr, false},
    {"child-slots", "the child slots are declared with a record for each slot it names",
     CheckChildSlots, true, nullptr, false},
    {"child-slots-cover-reads",
     "every child slot read, in any call of an instance, is one the channel declares",
     CheckChildSlotsCoverReads},
    {"pass-empty-slots", "a pass with every child slot empty returns", CheckPassWithEmptySlots},
    {"pass-no-device",
     "a pass without a device clears nothing, also once it has cleared, and the next clears the "
     "device given instead",
     CheckPassWithoutDevice},
    {"pass-frame-rendered", "a second pass in the same frame clears nothing",
     CheckPassInRenderedFrame},
    {"pass-allocates-nothing",
     "no pass of 64 frames allocates, nor of a copy, nor after a load, by any heap route",
     CheckPassAllocatesNothing, true,
     NATIVE_OR_WINDOWS("memory mapped without the malloc family",
                       "memory from other than the C runtimes' and the process heap's imports")},
    {"pass-real-time",
     "no pass of 64 frames writes, reads, opens a file, sleeps, waits or starts a thread, nor of "
     "a copy, nor after a load",
     CheckPassRealTime, true,
     NATIVE_OR_WINDOWS("a system call made without the C library's functions",
                       "a call other than through the module's imports of kernel32's and the C "
                       "runtimes' functions")},
    {"many-frames", "an instance clears once in each of 64 frames, after a copy and a load too",
     CheckManyFrames},
    {"clear-arguments", "every Clear of a pass is one the device takes, with a stencil or none",
     CheckClearArguments},
    {"copies",
     "the exported copy construction and assignment keep the settings, look nothing up, and "
     "a = a changes nothing",
     CheckCopies},
    {"save-load-fixed-point", "saving what was loaded gives the same bytes again",
     CheckSaveLoadFixedPoint},
    {"damaged-files", "damaged channel files load cleanly and leave the instance usable",
     CheckDamagedFiles},
    {"settings-round-trip", "every payload byte the channel saves is read back from the file",
     CheckSettingsRoundTrip},
    {"virtual-delete", "deleting through the virtual destructor runs the base's once",
     CheckVirtualDelete},
    {"frees-on-delete", "an instance, a copy and a loaded instance give back all they took",
     CheckFreesOnDelete, true,
     NATIVE_OR_WINDOWS(nullptr,
                       "memory from other than the C runtimes' and the process heap's imports")},
    {"threads", "no thread is started at load or by an instance, nor left after delete",
     CheckThreads, true,
     NATIVE_OR_WINDOWS("a thread that ends between two counts of the process's threads", nullptr)},
    {"leaves-host-state",
     "loading and every call leave the floating point, locale, working folder, fault handlers, "
     "environment, umask, thread's scheduling and standard streams as found",
     CheckLeavesHostState},
    {"unload",
     "unloading the module once its instances are deleted ends, without a crash, and leaves no "
     "thread and the host's state as found",
     CheckUnload, true,
     NATIVE_OR_WINDOWS("the destructors of a module that the loader keeps loaded, as it does "
                       "one with unique symbols: they run only at the process's exit",
                       nullptr),
     false},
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
  char text[sizeof ShownText::text];
  int times;
};
const int MaxModuleMessages = 8;
ModuleMessage moduleMessages[MaxModuleMessages];
int moduleMessageCount;

void NoteModuleMessage(const char* text) {
  const ShownText shown(text);
  for (int i = 0; i < moduleMessageCount; ++i) {
    if (strcmp(moduleMessages[i].text, shown.text) == 0) {
      ++moduleMessages[i].times;
      return;
    }
  }
  if (moduleMessageCount == MaxModuleMessages) return;
  ModuleMessage& message = moduleMessages[moduleMessageCount++];
  FormatText(message.text, sizeof message.text, "%s", shown.text);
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

namespace {

// `message` past the module's `path` as messages show it, or null when it does not lead it.
const char* AfterShownPath(const char* message, const char* path) {
  const ShownPath shown(path);
  const size_t length = strlen(shown.text);
  return strncmp(message, shown.text, length) == 0 ? message + length : nullptr;
}

}  // namespace

void KeepLoadError(CheckResult& result, const char* message, const char* path) {
  const char* rest = AfterShownPath(message, path);
  result.loadErrorAfterPath = rest != nullptr;
  FormatText(result.loadError, sizeof result.loadError, "%s", rest ? rest : message);
}

void FailOnModuleFile(CheckResult& result, const char* message, const char* path,
                      const char* expected) {
  const char* rest = AfterShownPath(message, path);
  char observed[sizeof result.observed];
  FormatText(observed, sizeof observed, "%s%s", rest ? "the module" : "", rest ? rest : message);
  Fail(result, observed, expected);
}

bool LoadTargetModule(const char* path, ValidationTarget& target) {
  const int threadsBefore = RunningThreads();
  const unsigned long typesBefore = ChannelTypeConstructions();
  const HostState stateBefore = HostState::Now();
  target.entryPointsFound = LoadChannelModule(path, &target.module, target.loadError,
                                              sizeof target.loadError, &target.opened);
  const int threadsAfter = RunningThreads();
  target.threadsStartedAtLoad =
      threadsBefore < 0 || threadsAfter < 0 ? -1 : threadsAfter - threadsBefore;
  target.typesConstructedAtLoad = ChannelTypeConstructions() - typesBefore;
  if (!stateBefore.Differs(HostState::Now(), target.stateChangedAtLoad,
                           sizeof target.stateChangedAtLoad)) {
    target.stateChangedAtLoad[0] = '\0';
  }
  return target.entryPointsFound;
}

Ozm_Channel* NewChannel(ValidationTarget& target) {
  static int calls = 0;
  ++calls;
  Ozm_Channel* channel = nullptr;
  {
    InHostCall call("InitDLL");
    channel = target.module.initDll();
  }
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
