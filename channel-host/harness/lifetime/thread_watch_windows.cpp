// Windows: the process's threads, and every thread the module starts through its imports.
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include "channel-host/harness/lifetime/thread_watch.h"
#include "channel-host/harness/module_file/import_patch_windows.h"

namespace {

// Counted while a ThreadStarts lives; the patches stay for the process's life.
bool counting;
// One counter for the whole process: each new `ThreadStarts` sets it back to 0, so two alive at
// once would disturb each other's count.
int starts;

// Where a module may start threads from: the system's call and the C runtimes' two.
enum ThreadCall { SystemCall, RuntimeCall, RuntimeCallEx };
// A row's position in the table is also its slot in `originals` and the `Index` of its replacement
// function.
struct ThreadImport {
  const char* library;
  const char* function;
  ThreadCall call;
};
// The same function is listed under several libraries because an import names the library it comes
// from, and modules differ in which one they name.
constexpr ThreadImport Imports[] = {
    {"kernel32.dll", "CreateThread", SystemCall},
    {"kernelbase.dll", "CreateThread", SystemCall},
    {"api-ms-win-core-processthreads-l1-1-0.dll", "CreateThread", SystemCall},
    {"msvcrt.dll", "_beginthread", RuntimeCall},
    {"msvcrt.dll", "_beginthreadex", RuntimeCallEx},
    {"ucrtbase.dll", "_beginthread", RuntimeCall},
    {"ucrtbase.dll", "_beginthreadex", RuntimeCallEx},
    {"api-ms-win-crt-runtime-l1-1-0.dll", "_beginthread", RuntimeCall},
    {"api-ms-win-crt-runtime-l1-1-0.dll", "_beginthreadex", RuntimeCallEx},
};
const int ImportCount = sizeof Imports / sizeof Imports[0];
// What each import pointed at before it was patched, one slot per row and not per module.
void* originals[ImportCount];
PatchedModules patchedModules;

typedef HANDLE(WINAPI* CreateThreadCall)(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE,
                                         LPVOID, DWORD, LPDWORD);
typedef uintptr_t(__cdecl* BeginThreadCall)(void(__cdecl*)(void*), unsigned, void*);
typedef uintptr_t(__cdecl* BeginThreadExCall)(void*, unsigned, unsigned(__stdcall*)(void*), void*,
                                              unsigned, unsigned*);

// A replacement must have exactly the signature of the function it stands in for, so no argument
// can tell it which original to call; a separate instance per row carries that as `Index`.
template <int Index>
HANDLE WINAPI CountedCreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stack,
                                  LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                                  LPDWORD id) {
  // Counted before the call is passed on, so a start that then fails counts too.
  if (counting) ++starts;
  return reinterpret_cast<CreateThreadCall>(originals[Index])(security, stack, start, parameter,
                                                              flags, id);
}
template <int Index>
uintptr_t __cdecl CountedBeginThread(void(__cdecl* start)(void*), unsigned stack, void* argument) {
  if (counting) ++starts;
  return reinterpret_cast<BeginThreadCall>(originals[Index])(start, stack, argument);
}
template <int Index>
uintptr_t __cdecl CountedBeginThreadEx(void* security, unsigned stack,
                                       unsigned(__stdcall* start)(void*), void* argument,
                                       unsigned flags, unsigned* id) {
  if (counting) ++starts;
  return reinterpret_cast<BeginThreadExCall>(originals[Index])(security, stack, start, argument,
                                                               flags, id);
}

template <int Index>
void* ReplacementFor() {
  if constexpr (Imports[Index].call == SystemCall) {
    return reinterpret_cast<void*>(&CountedCreateThread<Index>);
  } else if constexpr (Imports[Index].call == RuntimeCallEx) {
    return reinterpret_cast<void*>(&CountedBeginThreadEx<Index>);
  } else {
    return reinterpret_cast<void*>(&CountedBeginThread<Index>);
  }
}

// Recursion takes the place of a loop because `Index` must be a compile-time constant: with nine
// rows it runs from 0 to 8, and `PatchFrom<9>` has an empty body and ends it.
template <int Index>
void PatchFrom(void* module) {
  if constexpr (Index < ImportCount) {
    if (void* original = RedirectImport(module, Imports[Index].library, Imports[Index].function,
                                        ReplacementFor<Index>())) {
      originals[Index] = original;
    }
    PatchFrom<Index + 1>(module);
  }
}

}  // namespace

int ListThreads(unsigned long* ids, int room) {
  // A thread snapshot covers the whole system, whatever process is passed, hence the comparison of
  // owners below.
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  const DWORD process = GetCurrentProcessId();
  int count = 0;
  THREADENTRY32 entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == process) {
      if (count < room) ids[count] = entry.th32ThreadID;
      ++count;
    }
    // `Thread32First` and `Thread32Next` read the size as input and may change it to what they
    // filled in, so it is set again before each call.
    entry.dwSize = sizeof entry;
  }
  CloseHandle(snapshot);
  return count;
}

int RunningThreads() {
  // With no room the test `count < room` is never true, so the null array is not written to.
  return ListThreads(nullptr, 0);
}

void ThreadStarts::Prepare(const ChannelModule& module) {
  // Patching a module twice would save the replacements as the originals, and they would then call
  // themselves without end.
  if (patchedModules.Add(module.handle)) PatchFrom<0>(module.handle);
}

ThreadStarts::ThreadStarts(const ChannelModule& module) {
  Prepare(module);
  // Cleared after the patching and before counting is switched on, so the count begins at 0 for
  // this object.
  starts = 0;
  counting = true;
}
ThreadStarts::~ThreadStarts() {
  counting = false;
}
int ThreadStarts::Count() const {
  return starts;
}
bool ThreadStarts::CanSee() {
  return true;
}
