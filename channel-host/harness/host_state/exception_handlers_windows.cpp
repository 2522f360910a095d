// Windows: the unhandled-exception filter, vectored handlers and error mode a module may replace.
#include <windows.h>

#include "channel-host/harness/host_state/exception_handlers.h"
#include "veltrane/base/format_text.h"

namespace {

LONG WINAPI PassOn(EXCEPTION_POINTERS*) {
  return EXCEPTION_CONTINUE_SEARCH;
}

// The system keeps the vectored handlers in a ring of entries that begin with their links, the
// ring's head among them. A handler added first sits beside the head: following the links from
// it around the ring counts every entry. Bounded, for a ring that is not what it seems.
int VectoredHandlers() {
  LIST_ENTRY* probe = static_cast<LIST_ENTRY*>(AddVectoredExceptionHandler(1, PassOn));
  if (!probe) return -1;
  int entries = 0;
  for (LIST_ENTRY* entry = probe->Flink; entry != probe && entries <= 4096; entry = entry->Flink) {
    ++entries;
  }
  RemoveVectoredExceptionHandler(probe);
  return entries > 4096 ? -1 : entries - 1;  // less the head
}

}  // namespace

void ExceptionHandlers::Take() {
  // The filter can only be read by setting it: set back at once.
  unhandledFilter = reinterpret_cast<void*>(SetUnhandledExceptionFilter(nullptr));
  SetUnhandledExceptionFilter(reinterpret_cast<LPTOP_LEVEL_EXCEPTION_FILTER>(unhandledFilter));
  vectoredHandlers = VectoredHandlers();
  errorMode = GetErrorMode();
}

bool ExceptionHandlers::Differs(const ExceptionHandlers& later, char* what, size_t whatSize) const {
  if (later.unhandledFilter != unhandledFilter) {
    FormatText(what, whatSize, "the unhandled-exception filter was replaced");
  } else if (later.vectoredHandlers != vectoredHandlers) {
    FormatText(what, whatSize, "the vectored exception handlers went from %d to %d",
               vectoredHandlers, later.vectoredHandlers);
  } else if (later.errorMode != errorMode) {
    FormatText(what, whatSize, "the error mode went from 0x%04x to 0x%04x", errorMode,
               later.errorMode);
  } else {
    return false;
  }
  return true;
}
