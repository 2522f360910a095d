// The module's debug messages during a check: each distinct one once, with how often it came.
#include "channel-host/validate/module_messages.h"

#include <string.h>

#include "veltrane/base/format_text.h"
#include "veltrane/base/shown_text.h"
#include "veltrane/engine/engine_control.h"

namespace {

// Collects the debug messages a module sends while a check runs and adds them to the check's
// result. CaptureModuleMessages empties the table and registers the receiver, so it must come
// before the calls to be heard; WithModuleMessages then writes the table into a copy of the
// result.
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
  // With 8 distinct messages held, a ninth is dropped, while repeats of the 8 are still counted
  // above.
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
    // Appends after what is already there, with a separator only when the text is not empty.
    FormatText(said + used, sizeof reported.said - used, "%s\"%s\"%s", used ? "; " : "",
               moduleMessages[i].text, times);
  }
  return reported;
}
