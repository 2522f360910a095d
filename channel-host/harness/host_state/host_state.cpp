// The state a host relies on a module's calls to leave alone, taken at one moment and compared.
#include "channel-host/harness/host_state/host_state.h"

#include <locale.h>
#include <string.h>

#include "channel-host/harness/host_state/file_mask.h"
#include "veltrane/base/format_text.h"

namespace {

// The exception flags of MXCSR change with any arithmetic; the rest is control.
const unsigned SseFlags = 0x3f;

}  // namespace

// The snapshot holds the whole environment copy, so it is large; Take refills an existing one in
// place.
HostState HostState::Now() {
  HostState state;
  state.Take(true);
  return state;
}

void HostState::TakeQuickPart() {
  __asm__ volatile("fnstcw %0" : "=m"(x87Control));
  __asm__ volatile("stmxcsr %0" : "=m"(sseControl));
  // With the flags kept, ordinary arithmetic would look like a change: 0x1f80 becomes 0x1fa0 after
  // an inexact result, and both are stored as 0x1f80.
  sseControl &= ~SseFlags;
  // A null locale only asks for the current one. The text belongs to the C library and a later
  // setlocale may overwrite it, so it is copied.
  const char* current = setlocale(LC_ALL, nullptr);
  FormatText(locale, sizeof locale, "%s", current ? current : "");
}

// `whole` is set before the early return, so that Differs knows the remaining fields were not
// taken this time and may be unset or from an earlier call.
void HostState::Take(bool takeWhole) {
  TakeQuickPart();
  whole = takeWhole;
  if (!whole) return;
  environment.Take();
  folder.Take();
  fileCreationMask = FileCreationMask();
  handlers.Take();
  scheduling.Take();
  signalMask.Take();
  streams.Take();
  buffering.Take();
}

// Only the first difference is reported, the quick part before the rest. The parts' own Differs
// calls write `what` themselves.
bool HostState::Differs(const HostState& later, char* what, unsigned long whatSize) const {
  if (later.x87Control != x87Control) {
    FormatText(what, whatSize, "the x87 control word went from 0x%04x to 0x%04x", x87Control,
               later.x87Control);
  } else if (later.sseControl != sseControl) {
    FormatText(what, whatSize, "the SSE control went from 0x%04x to 0x%04x", sseControl,
               later.sseControl);
  } else if (strcmp(later.locale, locale) != 0) {
    FormatText(what, whatSize, "the locale went from \"%.60s\" to \"%.60s\"", locale, later.locale);
  } else if (!whole || !later.whole) {
    return false;
  } else if (environment.Differs(later.environment, what, whatSize)) {
    // said in `what`
  } else if (!(later.folder == folder)) {
    // Paths whole or not at all.
    const char *from = folder.Shown(), *to = later.folder.Shown();
    // The fixed words take 33 characters and the ending NUL one more, so 40 leaves a little to
    // spare.
    if (strlen(from) + strlen(to) + 40 < whatSize) {
      FormatText(what, whatSize, "the working folder went from %s to %s", from, to);
    } else {
      FormatText(
          what, whatSize,
          "the working folder went from one to another (their paths are too long to show here)");
    }
  } else if (later.fileCreationMask != fileCreationMask) {
    FormatText(what, whatSize, "the umask went from %04o to %04o", fileCreationMask,
               later.fileCreationMask);
  } else if (!handlers.Differs(later.handlers, what, whatSize) &&
             !scheduling.Differs(later.scheduling, what, whatSize) &&
             !signalMask.Differs(later.signalMask, what, whatSize) &&
             !streams.Differs(later.streams, what, whatSize) &&
             !buffering.Differs(later.buffering, what, whatSize)) {
    // Reached only when all five calls found nothing; the && chain stops at the first that
    // differs, so no later part overwrites its message.
    return false;
  }
  return true;
}
