// The crash report's Windows half: an unhandled exception filter, and a vectored handler for
// faults at their first chance.
#include <stdio.h>
#include <windows.h>

#include "channel-host/harness/heap/guarded_heap.h"
#include "channel-host/harness/isolation/crash_report.h"
#include "channel-host/harness/isolation/isolation_frames.h"
#include "channel-host/harness/module_file/code_place.h"
#include "veltrane/base/format_text.h"

namespace {

const unsigned long WineStubException = 0x80000100;  // Wine's stand-in for a missing import
const unsigned long CppException = 0xE06D7363;       // what the MSVC ABI throws a C++ object as
const UINT ExitCrashed = 3;

void (*crashReport)(const char* description);

const char* ExceptionName(unsigned long code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
      return "access violation";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
      return "illegal instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
      return "integer division by zero";
    case EXCEPTION_STACK_OVERFLOW:
      return "stack overflow";
    case EXCEPTION_PRIV_INSTRUCTION:
      return "privileged instruction";
    case EXCEPTION_BREAKPOINT:
      return "breakpoint";
    case EXCEPTION_DATATYPE_MISALIGNMENT:
      return "misaligned access";
    case EXCEPTION_IN_PAGE_ERROR:
      return "page error";
    case WineStubException:
      return "call of a function the host library lacks (a Wine stub)";
    case CppException:
      return "a C++ exception that nothing caught, thrown out of the module's code";
    default:
      return nullptr;
  }
}

unsigned long Address(const void* address) {
  return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(address));
}

// "access violation at 0x10001234 (module.dll+0x1234), writing address 0x00000000" and the like,
// for an exception code, the address it happened at and, for access violations, what was accessed;
// an access to a guard page or a freed block of the module's heap is named first: "wrote past the
// end of a block of 24 bytes taken during InitDLL, 0 bytes after it: access violation at ...".
void DescribeException(unsigned long code, const void* address, const void* stack,
                       const unsigned long* information, unsigned long informationCount, char* room,
                       size_t size) {
  const char* name = ExceptionName(code);
  char named[40];
  if (!name) {
    FormatText(named, sizeof named, "exception 0x%08lx", code);
    name = named;
  }
  char place[300];  // a module name and its offset; a longer name is said in words
  DescribeCodePlace(address, place, sizeof place);
  char heap[MaxHeapFaultText];
  if (code == EXCEPTION_ACCESS_VIOLATION && informationCount >= 2 &&
      DescribeHeapFault(reinterpret_cast<const void*>(information[1]),
                        information[0] == 1   ? 1
                        : information[0] == 0 ? 0
                                              : -1,
                        ModuleCodeAtFault(address, stack), heap, sizeof heap)) {
    FormatText(room, size, "%s: %s at 0x%08lx%s", heap, name, Address(address), place);
  } else if (code == EXCEPTION_ACCESS_VIOLATION && informationCount >= 2) {
    const char* access = information[0] == 0   ? "reading"
                         : information[0] == 1 ? "writing"
                                               : "executing";
    FormatText(room, size, "%s at 0x%08lx%s, %s address 0x%08lx", name, Address(address), place,
               access, information[1]);
  } else {
    FormatText(room, size, "%s at 0x%08lx%s", name, Address(address), place);
  }
}

LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD* record = exception->ExceptionRecord;
  char description[MaxCrashText];
  const void* stack =
      reinterpret_cast<const void*>(static_cast<uintptr_t>(exception->ContextRecord->Esp));
  DescribeException(record->ExceptionCode, record->ExceptionAddress, stack,
                    reinterpret_cast<const unsigned long*>(record->ExceptionInformation),
                    record->NumberParameters, description, sizeof description);
  fflush(stdout);  // what the report said so far is kept
  crashReport(description);
  TerminateProcess(GetCurrentProcess(), ExitCrashed);
  return EXCEPTION_EXECUTE_HANDLER;
}

// Whether an exception is a fault of the code that raised it, not one it may catch itself.
bool IsFault(unsigned long code) {
  return ExceptionName(code) && code != CppException && code != EXCEPTION_BREAKPOINT;
}

LONG WINAPI EndOnFirstChanceFault(EXCEPTION_POINTERS* exception) {
  if (!IsFault(exception->ExceptionRecord->ExceptionCode)) return EXCEPTION_CONTINUE_SEARCH;
  return EndOnCrash(exception);
}

// A heap fault found at a call of the heap: said as the crash it ends the process as.
void EndOnHeapFault(const char* description) {
  crashReport(description);
  TerminateProcess(GetCurrentProcess(), ExitCrashed);
}

}  // namespace

// Called after any other vectored handler (the guarded heap's describes its own faults).
FirstChanceCrashes::FirstChanceCrashes()
    : handler(AddVectoredExceptionHandler(0, EndOnFirstChanceFault)) {}
FirstChanceCrashes::~FirstChanceCrashes() {
  if (handler) RemoveVectoredExceptionHandler(handler);
}

void InstallCrashReport(void (*report)(const char* description)) {
  crashReport = report;
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(EndOnCrash);
  SetHeapFaultReport(EndOnHeapFault);
}
