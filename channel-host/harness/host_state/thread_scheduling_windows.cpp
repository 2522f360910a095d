// Windows: the calling thread's base priority and the processors it may run on.
#include <windows.h>
#include <winternl.h>

#include "channel-host/harness/host_state/thread_scheduling.h"
#include "veltrane/base/format_text.h"

namespace {

// THREAD_BASIC_INFORMATION, which winternl.h may leave out.
struct ThreadBasics {
  LONG exitStatus;
  void* environmentBlock;
  void* clientId[2];
  ULONG_PTR affinity;
  LONG priority;
  LONG basePriority;
};

typedef LONG(WINAPI* QueryThread)(HANDLE, int, void*, ULONG, ULONG*);

}  // namespace

// One question for both (under Wine, each is a call to its server): the base priority is the
// one GetThreadPriority tells, the other the processors, read without setting them; nothing
// known when the system says nothing.
void ThreadScheduling::Take() {
  priority = THREAD_PRIORITY_ERROR_RETURN;
  affinity = 0;
  // Through a plain pointer: FARPROC is no function type of this one's.
  const QueryThread query = reinterpret_cast<QueryThread>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread")));
  ThreadBasics basics;
  const int ThreadBasicInformation = 0;
  if (!query ||
      query(GetCurrentThread(), ThreadBasicInformation, &basics, sizeof basics, nullptr) != 0) {
    return;
  }
  priority = basics.basePriority;
  affinity = static_cast<unsigned long>(basics.affinity);
}

bool ThreadScheduling::Differs(const ThreadScheduling& later, char* what, size_t whatSize) const {
  if (later.priority != priority) {
    FormatText(what, whatSize, "the calling thread's priority went from %d to %d", priority,
               later.priority);
  } else if (later.affinity != affinity) {
    char from[64], to[64];
    FormatProcessors(&affinity, 1, from, sizeof from);
    FormatProcessors(&later.affinity, 1, to, sizeof to);
    FormatText(what, whatSize, "the calling thread's processors went from %s to %s", from, to);
  } else {
    return false;
  }
  return true;
}
