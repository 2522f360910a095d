// The crash report: a crash of channel-host (or of a module it runs) ends the process at once
// with one line that describes it ("Segmentation fault (signal 11) at 0x7f3a00001139
// (module.so+0x1139), accessing 0x0", "access violation at 0x10001234 (module.dll+0x1234), writing
// address 0x00000000"), instead of a core file, a debugger or a dialog. A crash is a signal or an
// exception of a fault, a C++ exception nothing caught, or a fault the guarded heap found at a call
// of the heap (then named first: "wrote past the end of a block of 24 bytes taken during InitDLL").
// crash_report_posix.cpp and crash_report_windows.cpp hold each platform's half.
#pragma once

// `report` takes the line, and the process ends once it returns: channel-host's own process
// writes it to standard error, a task's process sends it to channel-host as a crash frame.
void InstallCrashReport(void (*report)(const char* description));

#if defined(_WIN32)
// While one lives, a fault (an access violation, a stack overflow and the like, not a C++
// exception) ends the process as the crash report does at its first chance, before any handler
// of the code that faulted: the loader's around a DllMain, which would swallow it, included.
class FirstChanceCrashes {
 public:
  FirstChanceCrashes();
  ~FirstChanceCrashes();
  FirstChanceCrashes(const FirstChanceCrashes&) = delete;
  FirstChanceCrashes& operator=(const FirstChanceCrashes&) = delete;

 private:
  void* handler;
};
#endif
