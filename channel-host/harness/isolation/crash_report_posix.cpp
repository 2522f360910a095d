// The crash report's POSIX half: handlers of the fault signals on a stack of their own, and the
// C++ runtime's terminate handler.
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <ucontext.h>

#include <exception>

#include "channel-host/harness/heap/guarded_heap.h"
#include "channel-host/harness/isolation/crash_report.h"
#include "channel-host/harness/isolation/isolation_frames.h"
#include "channel-host/harness/module_file/code_place.h"
#include "veltrane/base/format_text.h"

namespace {

const int CrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
const size_t MaxDescription = MaxCrashText;

void (*crashReport)(const char* description);

const void* InstructionAddress(const void* context) {
  const ucontext_t* machine = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return reinterpret_cast<const void*>(machine->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
  return reinterpret_cast<const void*>(machine->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
  return reinterpret_cast<const void*>(machine->uc_mcontext.pc);
#else
  (void)machine;
  return nullptr;
#endif
}

// Whether the access that faulted was a write (1), a read (0), or cannot be told (-1): the
// page fault's error code says.
int FaultAccess(const void* context) {
#if defined(__x86_64__) || defined(__i386__)
  return (static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_ERR] & 2) ? 1 : 0;
#else
  (void)context;
  return -1;
#endif
}

// "Segmentation fault (signal 11) at 0x7f3a00001139 (module.so+0x1139), accessing 0x0"; an
// access to a guard page or a freed block of the module's heap is named first: "wrote past the
// end of a block of 24 bytes taken during InitDLL, 8 bytes after it: Segmentation fault ...".
void DescribeSignal(int number, const siginfo_t* info, const void* context, char* room,
                    size_t size) {
  int used = 0;
  bool inHeap = false;
  if (number == SIGSEGV || number == SIGBUS) {
    char heap[MaxHeapFaultText];
    inHeap = DescribeHeapFault(info->si_addr, FaultAccess(context),
                               ModuleCodeAtFault(InstructionAddress(context), nullptr), heap,
                               sizeof heap);
    if (inHeap) {
      used = snprintf(room, size, "%s: ", heap);
      if (used < 0 || static_cast<size_t>(used) >= size) return;
    }
  }
  const int named = snprintf(room + used, size - used, "%s (signal %d)", strsignal(number), number);
  if (number == SIGABRT || named < 0 || static_cast<size_t>(used + named) >= size) return;
  used += named;
  const void* at = InstructionAddress(context);
  char place[160];
  DescribeCodePlace(at, place, sizeof place);
  char accessed[40] = "";
  if ((number == SIGSEGV || number == SIGBUS) && !inHeap) {
    FormatText(accessed, sizeof accessed, ", accessing 0x%lx",
               static_cast<unsigned long>(reinterpret_cast<uintptr_t>(info->si_addr)));
  }
  FormatText(room + used, size - used, " at 0x%lx%s%s",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(at)), place, accessed);
}

void ReportCrash(int number, siginfo_t* info, void* context) {
  char description[MaxDescription];
  DescribeSignal(number, info, context, description, sizeof description);
  crashReport(description);
  raise(number);  // the handler was reset: the process ends by the signal as it would have
}

// A module lets an exception out of a host call (the host calls it through a C interface, and
// nothing there catches): said as such, not as the abort that follows.
[[noreturn]] void ReportEscapedException() {
  char description[MaxDescription] = "a C++ exception that nothing caught";
  if (const std::exception_ptr escaped = std::current_exception()) {
    try {
      std::rethrow_exception(escaped);
    } catch (const std::exception& exception) {
      FormatText(description, sizeof description,
                 "a C++ exception that nothing caught, thrown out of the module's code: %s",
                 exception.what());
    } catch (...) {
      FormatText(description, sizeof description,
                 "a C++ exception that nothing caught, thrown out of the module's code");
    }
  }
  crashReport(description);
  signal(SIGABRT, SIG_DFL);
  abort();
}

// A heap fault found at a call of the heap: said as the crash it ends the process as.
[[noreturn]] void ReportHeapFault(const char* description) {
  crashReport(description);
  signal(SIGABRT, SIG_DFL);
  abort();
}

}  // namespace

void InstallCrashReport(void (*report)(const char* description)) {
  crashReport = report;
  SetHeapFaultReport(ReportHeapFault);
  std::set_terminate(ReportEscapedException);
  static char alternateStack[64 * 1024];  // so that a stack overflow is reported too
  stack_t stack = {};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  sigaltstack(&stack, nullptr);
  struct sigaction handler = {};
  handler.sa_sigaction = ReportCrash;
  handler.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&handler.sa_mask);
  for (int number : CrashSignals) sigaction(number, &handler, nullptr);
}
