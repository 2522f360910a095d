/*
 * Runs a check in a new process of the same program and takes its CheckResult back through a pipe
 * as raw bytes. RunIsolated passes the check's name, the pipe handle and the module's path on the
 * command line; RunCheckProcess picks up the handle, runs the check and leaves through EndCheck,
 * as does the crash handler. The parent waits for the process to end before it reads, and turns a
 * missing result into a failure with a reason.
 */
#include <stdlib.h>
#include <windows.h>

#include "../../veltrane/format_text.h"
#include "../../veltrane/utf8_windows.h"
#include "../../veltrane/windows_error.h"
#include "../crash_guard.h"
#include "check_isolation.h"

namespace {

HANDLE resultPipe = INVALID_HANDLE_VALUE;  // the write end, in a check's process

// Runs in the crashed process and sends a fresh result, since the one the check was filling is out
// of reach here.
void ReportCrash(const char* description) {
  CheckResult result;
  char ending[sizeof result.observed];
  FormatText(ending, sizeof ending, "crashed: %s", description);
  FailWithoutResult(result, ending);
  EndCheck(result);
}

// Must come straight after the failed call, before another call can change the last error.
void FailToStart(CheckResult& result, const char* what) {
  char reason[200];
  DescribeWindowsError(GetLastError(), reason, sizeof reason);
  char observed[sizeof result.observed];
  FormatText(observed, sizeof observed, "%s: %s", what, reason);
  Fail(result, observed, "a process of its own");
}

}  // namespace

void EndCheck(const CheckResult& result) {
  const CheckResult reported = WithModuleMessages(result);
  DWORD written = 0;
  const bool sent = WriteFile(resultPipe, &reported, sizeof reported, &written, nullptr) &&
                    written == sizeof reported;
  // Nothing of the module's runs after its check: no DLL detach, no static destructors.
  TerminateProcess(GetCurrentProcess(), sent ? 0 : 1);
  // TerminateProcess is not declared as never returning, but EndCheck is.
  for (;;) {
  }
}

int RunCheckProcess(const ValidationCheck& check, ValidationTarget& target,
                    const char* resultHandle) {
  // An inherited handle has the same value in the child, so its decimal number is enough to find
  // the pipe.
  resultPipe = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(strtoul(resultHandle, nullptr, 10)));
  InstallCrashGuard(ReportCrash);
  CaptureModuleMessages();
  CheckResult result;
  check.run(target, result);
  EndCheck(result);
}

void RunIsolated(const ValidationCheck& check, ValidationTarget& target, int timeoutSeconds,
                 CheckResult& result) {
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  // The buffer is asked to hold two results because the parent reads nothing until the child has
  // ended; a write that filled the pipe would block the child until the timeout.
  if (!CreatePipe(&readEnd, &writeEnd, &inherited, 2 * sizeof(CheckResult))) {
    FailToStart(result, "no pipe to a process for the check");
    return;
  }
  // Both ends were created inheritable, but the child needs the write end alone.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  char program[4 * MAX_PATH];
  ModulePathUtf8(nullptr, program, sizeof program);
  char commandLine[8 * MAX_PATH];
  FormatText(commandLine, sizeof commandLine, "\"%s\" validate %s %s %lu \"%s\"", program,
             RunCheckArgument, check.name,
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(writeEnd)), target.path);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  const WideText wideProgram(program), wideCommandLine(commandLine);
  const bool started =
      wideProgram.Text() && wideCommandLine.Text() &&
      CreateProcessW(wideProgram.Text(), const_cast<WCHAR*>(wideCommandLine.Text()), nullptr,
                     nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  // Comes before the handles are closed, so that the error described is the one from starting the
  // process.
  if (!started) FailToStart(result, "no process for the check");
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    return;
  }
  CloseHandle(process.hThread);
  const bool finished = WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeoutSeconds) *
                                                                  1000) == WAIT_OBJECT_0;
  if (!finished) {
    TerminateProcess(process.hProcess, 1);
    // Termination is only requested above; this waits until the process is really gone.
    WaitForSingleObject(process.hProcess, INFINITE);
  }
  DWORD exitCode = 0;
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hProcess);
  // Only what is there is read: a process the module started may still hold the write end.
  DWORD waiting = 0, got = 0;
  // ReadFile on an empty pipe would block while another process holds the write end, so the peek
  // first makes sure that a whole result is waiting. Fewer bytes count as no result.
  const bool received =
      finished && PeekNamedPipe(readEnd, nullptr, 0, nullptr, &waiting, nullptr) &&
      waiting >= sizeof result && ReadFile(readEnd, &result, sizeof result, &got, nullptr) &&
      got == sizeof result;
  CloseHandle(readEnd);
  if (received) return;
  if (!finished) {
    FailTimedOut(result, timeoutSeconds);
    return;
  }
  char ending[96];
  FormatText(ending, sizeof ending, "ended without a result (exit status %lu)", exitCode);
  FailWithoutResult(result, ending);
}
