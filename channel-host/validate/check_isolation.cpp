// Each validate check in a process of its own, which loads the module and gets a device if needed.
#include "channel-host/validate/check_isolation.h"

#include <string.h>

#include "channel-host/harness/channel_rules/host_call.h"
#include "channel-host/harness/heap/module_heap.h"
#include "channel-host/harness/lifetime/module_unload.h"
#include "channel-host/harness/module_file/watched_imports.h"
#include "channel-host/validate/module_messages.h"
#include "host/direct_graphics.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/shown_text.h"
#include "veltrane/engine/engine_control.h"
#include "veltrane/journal/journal.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// A check that runs without a device too is given the service without one: making a device
// takes most of a check's time under Wine.
GraphicsSettings CheckDevice(const ValidationCheck& check) {
  GraphicsSettings settings;
  settings.width = 8;
  settings.height = 8;
  settings.hasDevice = check.Needs(NeedsDevice);
  return settings;
}

bool UnderWine() {
#if defined(_WIN32)
  const HMODULE system = GetModuleHandleA("ntdll.dll");
  return system && GetProcAddress(system, "wine_get_version");
#else
  return false;
#endif
}

// The X display Wine was given, into `room`; false when DISPLAY is not set.
bool GivenDisplay(char* room, size_t size) {
#if defined(_WIN32)
  room[0] = '\0';  // left so when the name is longer than any display of this machine's
  return GetEnvironmentVariableA("DISPLAY", room, static_cast<DWORD>(size)) > 0;
#else
  (void)room, (void)size;
  return false;
#endif
}

// Whether a display of this machine (":N", ":N.S") has no X server to serve it: no socket of its
// own, seen through Wine's drive of the whole file system. False for any other display, or where
// that drive is not the file system's root.
bool LocalDisplayUnserved(const char* display) {
#if defined(_WIN32)
  if (display[0] != ':') return false;
  size_t number = 0;
  while (display[1 + number] >= '0' && display[1 + number] <= '9') ++number;
  if (number == 0 || (display[1 + number] && display[1 + number] != '.')) return false;
  if (GetFileAttributesA("Z:\\tmp\\.X11-unix") == INVALID_FILE_ATTRIBUTES) return false;
  char name[48];
  FormatText(name, sizeof name, "Z:\\tmp\\.X11-unix\\X%.*s", static_cast<int>(number), display + 1);
  WCHAR socket[sizeof name];
  for (size_t i = 0; i < sizeof name; ++i) socket[i] = static_cast<WCHAR>(name[i]);
  // Found by listing: the file of a socket is no file Wine opens or gives the attributes of.
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(socket, &found);
  if (search == INVALID_HANDLE_VALUE) return true;
  FindClose(search);
  return false;
#else
  (void)display;
  return false;
#endif
}

// Why a check that needs a device is skipped, and, under Wine, how to give it one. A prefix's
// desktop takes the display that its first program was given, or none, for as long as any
// program of the prefix runs: DISPLAY set since then is not seen.
void DescribeMissingDevice(const char* error, char* room, size_t size) {
  char display[64];
  if (!UnderWine()) {
    FormatText(room, size, "needs a device, and there is none: %s", error);
  } else if (!GivenDisplay(display, sizeof display)) {
    FormatText(room, size,
               "needs a device, and there is none (%s): under Wine a device needs an X display; "
               "give one in DISPLAY (Xvfb :9 & then DISPLAY=:9)",
               error);
  } else if (LocalDisplayUnserved(display)) {
    FormatText(room, size,
               "needs a device, and there is none (%s): DISPLAY is %s, which no X server serves; "
               "start one there (Xvfb %s &)",
               error, display, display);
  } else {
    FormatText(room, size,
               "needs a device, and there is none (%s), though DISPLAY is set: this Wine prefix's "
               "desktop began without a display and keeps none; end the prefix's server "
               "(wineserver -k, same WINEPREFIX) or use a fresh prefix",
               error);
  }
}

// In the check's process: the module, loaded where the loader takes it (unless the check reads
// only its file), and the host's graphics service shared, as every check expects them.
void RunCheck(int count, const char* const* words) {
  CheckResult result;
  const int index = count == 2 ? FindValidationCheck(words[0], strlen(words[0])) : -1;
  if (index < 0) {
    Fail(result, "a check process started without a known check", "a check's name and a module");
    EndCheck(result);
  }
  const ValidationCheck& check = validationChecks[index];
  ValidationTarget target;
  target.path = words[1];
  target.opened = target.entryPointsFound = false;
  target.threadsStartedAtLoad = -1;
  target.typesConstructedAtLoad = 0;
  target.stateChangedAtLoad[0] = '\0';
  StartModuleHeap();
  if (check.Needs(NeedsModuleLoad)) {
    {
      InHostCall call("the module's load");
      LoadTargetModule(target.path, target);
    }
    WatchLoadedModule(target.module);
    MarkIsolatedProgress(CheckLoadedModule);
    result.load = target.entryPointsFound ? Loaded
                  : target.opened         ? LoadWithoutEntryPoints
                                          : LoadRefused;
    KeepLoadError(result, target.loadError, target.path);
    if (check.Needs(NeedsEntryPoints) && !target.entryPointsFound) {
      result.outcome = CheckSkipped;
      FormatText(result.expected, sizeof result.expected, "%s",
                 target.opened ? "needs the entry points" : "the module did not load");
      EndCheck(result);
    }
  }
  StandInDirectGraphics graphics(CheckDevice(check));
  if (check.Needs(NeedsDevice) && !graphics.Device()) {
    result.outcome = CheckSkipped;
    DescribeMissingDevice(graphics.Error(), result.expected, sizeof result.expected);
    EndCheck(result);
  }
  target.graphics = &graphics;
  ShareChannel(DirectGraphicsTypeGuid, &graphics);
  JournalSetRecording(true);
  CaptureModuleMessages();
  check.run(target, result);
  EndCheck(result);
}

}  // namespace

const IsolatedWork checkWork = {"check", RunCheck};

void EndCheck(const CheckResult& result) {
  const CheckResult reported = WithModuleMessages(result);
  SendIsolatedResult(&reported, sizeof reported);
}

void TakeCheckOutcome(const IsolatedTask& task, int timeoutSeconds, CheckResult& result) {
  const IsolatedOutcome& outcome = task.outcome;
  const ValidationCheck& check =
      validationChecks[FindValidationCheck(task.words[0], strlen(task.words[0]))];
  const bool inLoader = check.Needs(NeedsModuleLoad) && outcome.ending != IsolatedAnswered &&
                        outcome.progress < CheckLoadedModule;
  if (inLoader) {
    result = CheckResult();
    result.load = LoaderFailed;
    char reason[sizeof result.loadError];
    DescribeFailureOnFile("the loader", outcome, timeoutSeconds, reason, sizeof reason);
    result.loadErrorAfterPath = true;
    FormatText(result.loadError, sizeof result.loadError, ": %s", reason);
    if (check.Needs(NeedsEntryPoints)) {
      result.outcome = CheckSkipped;
      FormatText(result.expected, sizeof result.expected, "the module did not load");
    } else {
      Fail(result, reason, "GetType and InitDLL exported under their plain names");
    }
  } else if (outcome.ending != IsolatedAnswered && outcome.progress == CheckUnloadingModule) {
    char observed[sizeof result.observed];
    DescribeUnloadEnding(outcome, timeoutSeconds, observed, sizeof observed);
    Fail(result, observed, UnloadExpected);
  } else if (outcome.ending == IsolatedTimedOut) {
    FailTimedOut(result, timeoutSeconds);
  } else if (outcome.ending != IsolatedAnswered || outcome.resultSize != sizeof result) {
    FailWithoutResult(
        result, outcome.ending == IsolatedAnswered ? "a result of another size" : outcome.reason);
  }
  result.outputBytes = outcome.outputBytes;
  FormatText(result.outputFirstLine, sizeof result.outputFirstLine, "%s", outcome.outputFirstLine);
}
