// A check's failures and the loader's refusal, told without the module's path.
#include "channel-host/validate/check_result.h"

#include <string.h>

#include "veltrane/base/format_text.h"
#include "veltrane/base/shown_text.h"

namespace {

// `message` past the module's `path` as messages show it, or null when it does not lead it.
const char* AfterShownPath(const char* message, const char* path) {
  // The returned pointer runs into `message`, not into `shown`, so it stays good after this local
  // is gone. With a shown path of "m.dll", "m.dll: not found" gives ": not found".
  const ShownPath shown(path);
  const size_t length = strlen(shown.text);
  return strncmp(message, shown.text, length) == 0 ? message + length : nullptr;
}

}  // namespace

void KeepLoadError(CheckResult& result, const char* message, const char* path) {
  const char* rest = AfterShownPath(message, path);
  result.loadErrorAfterPath = rest != nullptr;
  // The test is for null, not for empty: a message that is the path and nothing more is kept as an
  // empty string with loadErrorAfterPath set.
  FormatText(result.loadError, sizeof result.loadError, "%s", rest ? rest : message);
}

void FailOnModuleFile(CheckResult& result, const char* message, const char* path,
                      const char* expected) {
  const char* rest = AfterShownPath(message, path);
  char observed[sizeof result.observed];
  // "m.dll: not found" becomes "the module: not found"; a message that does not begin with the
  // path is kept whole.
  FormatText(observed, sizeof observed, "%s%s", rest ? "the module" : "", rest ? rest : message);
  Fail(result, observed, expected);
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

// Replaces outcome, observed and expected together, so a second call hides the first failure.
// Checks therefore stop, or test the outcome, before they go on.
void Fail(CheckResult& result, const char* observed, const char* expected) {
  result.outcome = CheckFailed;
  FormatText(result.observed, sizeof result.observed, "%s", observed);
  FormatText(result.expected, sizeof result.expected, "%s", expected);
}
