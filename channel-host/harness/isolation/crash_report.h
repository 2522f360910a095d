// Windows only: a crash of channel-host.exe (or of a module it runs) ends the process with one
// line on standard error and a non-zero status, instead of starting a debugger or waiting on a
// dialog.
#pragma once

inline constexpr int ExitCrashed = 3;

// `report`, when given, takes the one line ("access violation at ...") in place of standard
// error, as a check's own process sends it to the validator.
void InstallCrashGuard(void (*report)(const char* description) = nullptr);

// While one lives, a fault (an access violation, a stack overflow and the like, not a C++
// exception) ends the process as the crash guard does at its first chance, before any handler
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
