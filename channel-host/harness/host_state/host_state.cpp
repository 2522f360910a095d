#include "host_state.h"

#include <locale.h>
#include <string.h>

#include "../../../veltrane/format_text.h"
#include "file_mask.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

// The exception flags of MXCSR change with any arithmetic; the rest is control.
const unsigned SseFlags = 0x3f;

}  // namespace

HostState HostState::Now() {
  HostState state;
  __asm__ volatile("fnstcw %0" : "=m"(state.x87Control));
  __asm__ volatile("stmxcsr %0" : "=m"(state.sseControl));
  state.sseControl &= ~SseFlags;
  const char* locale = setlocale(LC_ALL, nullptr);
  FormatText(state.locale, sizeof state.locale, "%s", locale ? locale : "");
#if defined(_WIN32)
  if (!GetCurrentDirectoryA(sizeof state.folder, state.folder)) state.folder[0] = '\0';
#else
  if (!getcwd(state.folder, sizeof state.folder)) state.folder[0] = '\0';
#endif
  state.handlers.Take();
  state.environment.Take();
  state.fileCreationMask = FileCreationMask();
  state.scheduling.Take();
  state.streams.Take();
  return state;
}

bool HostState::Differs(const HostState& later, char* what, unsigned long whatSize) const {
  if (later.x87Control != x87Control) {
    FormatText(what, whatSize, "the x87 control word went from 0x%04x to 0x%04x", x87Control,
               later.x87Control);
  } else if (later.sseControl != sseControl) {
    FormatText(what, whatSize, "the SSE control went from 0x%04x to 0x%04x", sseControl,
               later.sseControl);
  } else if (strcmp(later.locale, locale) != 0) {
    FormatText(what, whatSize, "the locale went from \"%.60s\" to \"%.60s\"", locale, later.locale);
  } else if (strcmp(later.folder, folder) != 0) {
    FormatText(what, whatSize, "the working folder went from %.80s to %.80s", folder, later.folder);
  } else if (later.fileCreationMask != fileCreationMask) {
    FormatText(what, whatSize, "the umask went from %04o to %04o", fileCreationMask,
               later.fileCreationMask);
  } else if (!handlers.Differs(later.handlers, what, whatSize) &&
             !environment.Differs(later.environment, what, whatSize) &&
             !scheduling.Differs(later.scheduling, what, whatSize) &&
             !streams.Differs(later.streams, what, whatSize)) {
    return false;
  }
  return true;
}
