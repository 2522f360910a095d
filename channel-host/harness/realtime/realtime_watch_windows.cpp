// Windows: the calls a pass must not make, seen through the module's patched imports.
#include <string.h>
#include <windows.h>

#include "channel-host/harness/module_file/c_runtimes_windows.h"
#include "channel-host/harness/module_file/import_patch_windows.h"
#include "channel-host/harness/realtime/realtime_watch.h"

namespace {

// Where a module reaches the system's I/O, waits and threads, and the C runtimes' own.
const char* const SystemLibraries[] = {
    "kernel32.dll",
    "kernelbase.dll",
    "api-ms-win-core-file-l1-1-0.dll",
    "api-ms-win-core-synch-l1-1-0.dll",
    "api-ms-win-core-synch-l1-2-0.dll",
    "api-ms-win-core-processthreads-l1-1-0.dll",
};
const char* const SystemFunctions[] = {
    "WriteFile",
    "WriteFileEx",
    "WriteConsoleA",
    "WriteConsoleW",
    "ReadFile",
    "ReadFileEx",
    "ReadConsoleA",
    "ReadConsoleW",
    "FlushFileBuffers",
    "DeviceIoControl",
    "CreateFileA",
    "CreateFileW",
    "CreateFile2",
    "OpenFile",
    "_lopen",
    "_lcreat",
    "_lread",
    "_lwrite",
    "_hread",
    "_hwrite",
    "OutputDebugStringA",
    "OutputDebugStringW",
    "Sleep",
    "SleepEx",
    "SwitchToThread",
    "WaitForSingleObject",
    "WaitForSingleObjectEx",
    "WaitForMultipleObjects",
    "WaitForMultipleObjectsEx",
    "SignalObjectAndWait",
    "EnterCriticalSection",
    "AcquireSRWLockExclusive",
    "AcquireSRWLockShared",
    "SleepConditionVariableCS",
    "SleepConditionVariableSRW",
    "WaitOnAddress",
    "CreateThread",
    "CreateRemoteThread",
    "CreateProcessA",
    "CreateProcessW",
    "WinExec",
};
const char* const Runtimes[] = {
    C_RUNTIME_LIBRARIES,
    "api-ms-win-crt-stdio-l1-1-0.dll",
    "api-ms-win-crt-runtime-l1-1-0.dll",
    "api-ms-win-crt-conio-l1-1-0.dll",
};
const char* const RuntimeFunctions[] = {
    "printf",
    "wprintf",
    "vprintf",
    "vwprintf",
    "fprintf",
    "fwprintf",
    "vfprintf",
    "vfwprintf",
    "__stdio_common_vfprintf",
    "__stdio_common_vfwprintf",
    "puts",
    "_putws",
    "fputs",
    "fputws",
    "fwrite",
    "fputc",
    "fputwc",
    "putc",
    "putwc",
    "putchar",
    "putwchar",
    "_putch",
    "_cprintf",
    "fflush",
    "fread",
    "fgets",
    "fgetc",
    "getc",
    "getchar",
    "fopen",
    "_wfopen",
    "fopen_s",
    "_wfopen_s",
    "_fsopen",
    "_wfsopen",
    "freopen",
    "_wfreopen",
    "fclose",
    "_write",
    "_read",
    "_open",
    "_wopen",
    "_sopen",
    "_wsopen",
    "_sopen_s",
    "_wsopen_s",
    "_creat",
    "_wcreat",
    "_close",
    "_commit",
    "_sleep",
    "_beginthread",
    "_beginthreadex",
    "system",
    "_wsystem",
};

template <typename T, size_t N>
constexpr int CountOf(T (&)[N]) {
  return static_cast<int>(N);
}
const int SlotCount = CountOf(SystemLibraries) * CountOf(SystemFunctions) +
                      CountOf(Runtimes) * CountOf(RuntimeFunctions);

// Every library's functions, one slot each in this order.
template <typename Visit>
void ForEachSlot(Visit visit) {
  int slot = 0;
  for (const char* library : SystemLibraries) {
    for (const char* function : SystemFunctions) visit(slot++, library, function);
  }
  for (const char* library : Runtimes) {
    for (const char* function : RuntimeFunctions) visit(slot++, library, function);
  }
}

// The name of the first watched call; written by the thunks below.
const char* volatile firstCall;
void* originals[SlotCount];

// The thread the watch is for: the module's other threads may call what they like meanwhile.
volatile DWORD watchingThread;

// One thunk a slot, in memory of its own: when the watching thread calls and no name is noted
// yet, it notes the function's name; then it jumps to the original with every register and the
// stack as they were, whatever the function's calling convention or arguments.
//   push eax / mov eax, fs:[0x24] (the thread's id) / cmp eax, [watchingThread] / pop eax /
//   jne +19 / cmp dword [firstCall], 0 / jne +10 / mov dword [firstCall], name /
//   jmp [originals + slot]
const int ThunkSize = 48;
unsigned char* thunks;

void Put32(unsigned char*& at, const volatile void* value) {
  const DWORD word = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(value));
  memcpy(at, &word, 4);
  at += 4;
}

void WriteThunk(int slot, const char* name) {
  unsigned char* at = thunks + slot * ThunkSize;
  *at++ = 0x50;
  *at++ = 0x64, *at++ = 0xa1;
  Put32(at, reinterpret_cast<const void*>(0x24));
  *at++ = 0x3b, *at++ = 0x05;
  Put32(at, &watchingThread);
  *at++ = 0x58;
  *at++ = 0x75, *at++ = 0x13;
  *at++ = 0x83, *at++ = 0x3d;
  Put32(at, &firstCall);
  *at++ = 0x00;
  *at++ = 0x75, *at++ = 0x0a;
  *at++ = 0xc7, *at++ = 0x05;
  Put32(at, &firstCall);
  Put32(at, name);
  *at++ = 0xff, *at++ = 0x25;
  Put32(at, &originals[slot]);
}

// Made once, with every slot's thunk, and kept for the process.
bool MakeThunks() {
  if (thunks) return true;
  void* memory =
      VirtualAlloc(nullptr, SlotCount * ThunkSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!memory) return false;
  thunks = static_cast<unsigned char*>(memory);
  ForEachSlot([](int slot, const char*, const char* function) { WriteThunk(slot, function); });
  DWORD protection = 0;
  return VirtualProtect(memory, SlotCount * ThunkSize, PAGE_EXECUTE_READ, &protection) != 0;
}

void Patch(void* module, int slot, const char* library, const char* function) {
  if (void* original = RedirectImport(module, library, function, thunks + slot * ThunkSize)) {
    originals[slot] = original;
  }
}

// The modules whose imports lead to the thunks, for the life of the process: a watch then costs
// two writes, where patching each time would walk the import table some 700 times a pass.
PatchedModules patchedModules;

void PatchImports(void* module) {
  if (!MakeThunks() || !patchedModules.Add(module)) return;
  ForEachSlot([module](int slot, const char* library, const char* function) {
    Patch(module, slot, library, function);
  });
}

}  // namespace

void RealTimeWatch::Prepare(const ChannelModule& module) {
  PatchImports(module.handle);
}

RealTimeWatch::RealTimeWatch(const ChannelModule& module) {
  Prepare(module);
  firstCall = nullptr;
  watchingThread = GetCurrentThreadId();
}

// No thread has the id 0: the thunks pass every call straight on.
RealTimeWatch::~RealTimeWatch() {
  watchingThread = 0;
}

const char* RealTimeWatch::FirstCall() const {
  return firstCall;
}
