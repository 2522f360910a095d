// Process isolation's Windows half: channel-host.exe started again for each process, pipes to
// it, a job object that holds it and all it starts, and an answer ring for one of many tasks.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "channel-host/harness/isolation/answer_ring_windows.h"
#include "channel-host/harness/isolation/isolated_process.h"
#include "channel-host/harness/isolation/isolated_work.h"
#include "channel-host/harness/isolation/isolation_outcome.h"
#include "veltrane/base/error_text_windows.h"
#include "veltrane/base/format_text.h"
#include "veltrane/base/long_path_windows.h"
#include "veltrane/base/utf8_windows.h"

namespace {

// In a work's process.
HANDLE resultPipe = INVALID_HANDLE_VALUE;
HANDLE inputChannel = INVALID_HANDLE_VALUE;
AnswerRing* answerRing = nullptr;  // where answers go, when channel-host made one

const DWORD OutputPipeRoom = 64 * 1024;
// Room for the answers of every task sent ahead, and more.
const DWORD ResultPipeRoom = 64 * 1024;
// A task's input fits whole: writing it never waits for the process to read.
const DWORD InputPipeRoom = MaxIsolatedInput + 4096;

IsolationLimits processLimits;

// The memory the process has committed, region by region, as a job's limit counts it. What is
// only reserved is left out: under Wine a process with a graphics device reserves most of its
// 32-bit address space and commits a small part of it.
unsigned long long CommittedMemory() {
  unsigned long long held = 0;
  MEMORY_BASIC_INFORMATION region;
  for (const char* at = nullptr;
       VirtualQuery(at, &region, sizeof region) == sizeof region && region.RegionSize > 0;) {
    if (region.State == MEM_COMMIT) held += region.RegionSize;
    const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    if (next <= at) break;
    at = next;
  }
  return held;
}

int __cdecl SayBeforeExit() {
  SayBeforeEnding();
  return 0;
}

// Under Wine, a process's debug channels write straight to the terminal channel-host.exe was
// started from, past the output it captures: what it starts runs with them off, unless the user
// chose some. None, an empty one (Wine's defaults) and "fixme-all", which Debian's wine script
// sets when there is none, are no choice.
void QuietWineUnlessAsked() {
  char chosen[16];
  const DWORD length = GetEnvironmentVariableA("WINEDEBUG", chosen, sizeof chosen);
  if (length == 0 || (length < sizeof chosen && strcmp(chosen, "fixme-all") == 0)) {
    SetEnvironmentVariableA("WINEDEBUG", "-all");
  }
}

// Under Wine, Direct3D runs each device's commands on a thread of its own, which spins while it
// waits for more: with a process a processor, those threads take half the processors from the
// work. What channel-host starts runs a device's commands on the thread that gives them, unless
// the user chose a configuration; Windows has no such variable.
void SerialDirect3DUnlessAsked() {
  const char Variable[] = "WINE_D3D_CONFIG";
  if (GetEnvironmentVariableA(Variable, nullptr, 0) == 0) {
    SetEnvironmentVariableA(Variable, "csmt=0");
  }
}

// The variable by which a task's process learns of a handle to channel-host, inherited.
const char ParentVariable[] = "CHANNEL_HOST_PARENT";

// A process that channel-host started ends with it even outside its job: one started just as
// channel-host was killed, before it was put in the job, would otherwise run on for ever.
void LetTasksWatchThisProcess() {
  static HANDLE self = nullptr;
  if (self) return;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self,
                       SYNCHRONIZE, TRUE, 0)) {
    return;
  }
  char value[24];
  FormatText(value, sizeof value, "%lu",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(self)));
  SetEnvironmentVariableA(ParentVariable, value);
}

DWORD WINAPI EndWithParent(void* parent) {
  WaitForSingleObject(static_cast<HANDLE>(parent), INFINITE);
  TerminateProcess(GetCurrentProcess(), 1);
  return 0;
}

void WatchParent() {
  char value[24];
  const DWORD length = GetEnvironmentVariableA(ParentVariable, value, sizeof value);
  if (length == 0 || length >= sizeof value) return;
  HANDLE parent = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(strtoul(value, nullptr, 10)));
  HANDLE watcher = CreateThread(nullptr, 0, EndWithParent, parent, 0, nullptr);
  if (watcher) CloseHandle(watcher);
}

void SayWhyNotStarted(IsolatedOutcome& outcome, const char* what) {
  char reason[200];
  DescribeWindowsError(GetLastError(), reason, sizeof reason);
  FormatText(outcome.reason, sizeof outcome.reason, "%s: %s", what, reason);
}

// Appends `word` to `line` as the C runtime splits a command line: in quotes, with every
// backslash before a quote (or before the closing quote) doubled.
bool AppendQuoted(char* line, size_t size, const char* word) {
  size_t used = strlen(line);
  auto put = [&](char c) {
    if (used + 1 >= size) return false;
    line[used++] = c;
    line[used] = '\0';
    return true;
  };
  if (!put(' ') || !put('"')) return false;
  for (const char* c = word;; ++c) {
    size_t backslashes = 0;
    while (*c == '\\') {
      ++backslashes;
      ++c;
    }
    const bool quoteNext = *c == '"' || *c == '\0';
    for (size_t i = 0; i < (quoteNext ? 2 * backslashes : backslashes); ++i) {
      if (!put('\\')) return false;
    }
    if (*c == '\0') break;
    if (*c == '"' && !put('\\')) return false;
    if (!put(*c)) return false;
  }
  return put('"');
}

// A job that holds the process and all it starts: ended together, limited in memory together,
// and ended by an exception nothing handles without a crash report or a dialog (the crash is
// described already). Its handle is channel-host's alone, so that however channel-host ends,
// the job's processes end with it.
HANDLE JobFor(const IsolationLimits& limits) {
  HANDLE job = CreateJobObjectA(nullptr, nullptr);
  if (!job) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION information = {};
  information.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
  if (limits.memoryMegabytes) {
    information.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    information.ProcessMemoryLimit = static_cast<SIZE_T>(limits.memoryMegabytes) << 20;
  }
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &information, sizeof information);
  return job;
}

// The attribute that makes a process in its job from its first instruction, so that however
// channel-host ends, even as the process is starting, the job ends it; no list (null) where the
// system has no such attribute.
class JobAtCreation {
 public:
  explicit JobAtCreation(HANDLE job) : jobs{job} {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    list = job && size ? static_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(malloc(size)) : nullptr;
    if (!list) return;
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) {
      free(list);
      list = nullptr;
    } else if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_JOB_LIST, jobs,
                                          sizeof jobs, nullptr, nullptr)) {
      Release();
    }
  }
  ~JobAtCreation() { Release(); }
  JobAtCreation(const JobAtCreation&) = delete;
  JobAtCreation& operator=(const JobAtCreation&) = delete;

  LPPROC_THREAD_ATTRIBUTE_LIST List() const { return list; }

 private:
  void Release() {
    if (list) DeleteProcThreadAttributeList(list);
    free(list);
    list = nullptr;
  }

  HANDLE jobs[1];
  LPPROC_THREAD_ATTRIBUTE_LIST list = nullptr;
};

unsigned long long PeakMemory(HANDLE job) {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION information = {};
  if (!job || !QueryInformationJobObject(job, JobObjectExtendedLimitInformation, &information,
                                         sizeof information, nullptr)) {
    return 0;
  }
  return information.PeakProcessMemoryUsed;
}

void CloseIfOpen(HANDLE& handle) {
  if (handle) CloseHandle(handle);
  handle = nullptr;
}

// Reads what the pipe holds now, never waiting for more.
void Drain(RunningTask& running, HANDLE pipe, bool result) {
  unsigned char bytes[2048];  // within one page of stack: there is no stack probe here
  DWORD waiting = 0, got = 0;
  while (pipe && PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0 &&
         ReadFile(pipe, bytes, waiting < sizeof bytes ? waiting : sizeof bytes, &got, nullptr) &&
         got > 0) {
    if (result) {
      TakeResultBytes(running, bytes, got);
    } else {
      TakeOutputBytes(running, bytes, got);
    }
    if (got == waiting) break;  // what came since is read at the next look
  }
}

// The ring's answers come before what the pipe holds: a frame the process wrote there after an
// answer (a crash in the next task) is read only once the answer is in the ring. A process with a
// ring writes to its pipe as it begins and as it ends: the pipe is looked at now and then.
void DrainResults(RunningTask& running, bool lookAtPipe = true) {
  AnswerRing* ring = static_cast<AnswerRing*>(running.process.answers);
  if (ring && !lookAtPipe) {
    unsigned char answered[2048];
    for (size_t taken = 0; (taken = TakeAnswers(*ring, answered, sizeof answered)) > 0;) {
      TakeResultBytes(running, answered, taken);
    }
    return;
  }
  unsigned char piped[1024], answered[1024];  // within a page of stack together
  DWORD got = 0, waiting = 0;
  HANDLE pipe = running.process.resultRead;
  if (ring && pipe && PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0 &&
      !ReadFile(pipe, piped, waiting < sizeof piped ? waiting : sizeof piped, &got, nullptr)) {
    got = 0;
  }
  for (size_t taken = 0; ring && (taken = TakeAnswers(*ring, answered, sizeof answered)) > 0;) {
    TakeResultBytes(running, answered, taken);
  }
  if (got) TakeResultBytes(running, piped, got);
  Drain(running, pipe, true);
}

void DrainOutput(RunningTask& running) {
  Drain(running, running.process.outputRead, false);
}

void CloseProcess(RunningTask& running) {
  CloseAnswerRing(static_cast<AnswerRing*>(running.process.answers), nullptr);
  running.process.answers = nullptr;
  CloseIfOpen(running.process.process);
  CloseIfOpen(running.process.job);  // ends whatever the process started
  CloseIfOpen(running.process.resultRead);
  CloseIfOpen(running.process.outputRead);
  CloseIfOpen(running.process.inputWrite);
}

// What came on the input channel and is not taken yet: one read takes every input waiting, as
// tasks sent ahead are (under Wine, each read is a call to its server).
unsigned char inputBytes[sizeof(IsolatedFrameHeader) + MaxIsolatedInput];
size_t inputStart, inputEnd;

// At least `count` bytes of input at inputStart, reading what the channel holds; false when it
// closed first.
bool InputHolds(size_t count) {
  if (inputEnd - inputStart >= count) return true;
  memmove(inputBytes, inputBytes + inputStart, inputEnd - inputStart);
  inputEnd -= inputStart;
  inputStart = 0;
  while (inputEnd < count) {
    DWORD got = 0;
    if (!ReadFile(inputChannel, inputBytes + inputEnd,
                  static_cast<DWORD>(sizeof inputBytes - inputEnd), &got, nullptr) ||
        got == 0) {
      return false;
    }
    inputEnd += got;
  }
  return true;
}

void Finish(RunningTask& running, const IsolationLimits& limits) {
  // Only what is there is read: a process the work started may still hold the write ends.
  DrainResults(running);
  DrainOutput(running);
  DWORD exitCode = 0;
  GetExitCodeProcess(running.process.process, &exitCode);
  running.streams.nearMemoryLimit |= NearMemoryLimit(PeakMemory(running.process.job), limits);
  CloseProcess(running);
  char ending[96];
  FormatText(ending, sizeof ending, "ended without a result (exit status %lu)", exitCode);
  EndRunning(running, IsolatedEndedEarly, ending, limits);
}

}  // namespace

// What the pipe had no room for is written again.
bool WriteToResultPipe(const void* bytes, size_t size) {
  const char* next = static_cast<const char*>(bytes);
  for (size_t left = size; left > 0;) {
    DWORD written = 0;
    if (!WriteFile(resultPipe, next, static_cast<DWORD>(left), &written, nullptr)) return false;
    if (written == 0) Sleep(1);
    next += written;
    left -= written;
  }
  return true;
}

bool ReadFromInputChannel(void* bytes, size_t size) {
  if (!InputHolds(size)) return false;
  memcpy(bytes, inputBytes + inputStart, size);
  inputStart += size;
  return true;
}

bool WriteAnswer(const void* bytes, size_t size) {
  if (!answerRing) return WriteFrame(AnswerFrame, bytes, size);
  const IsolatedFrameHeader header = {AnswerFrame, static_cast<uint32_t>(size)};
  return PutAnswer(*answerRing, &header, sizeof header) && PutAnswer(*answerRing, bytes, size);
}

// Of its job's limit or, where the job sets none that holds (Wine's), of its address space.
bool NearOwnMemoryLimit() {
  MEMORYSTATUSEX status = {};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return false;
  IsolationLimits bound = processLimits;
  const unsigned long long space = status.ullTotalVirtual >> 20;
  if (bound.memoryMegabytes == 0 || space < bound.memoryMegabytes) {
    bound.memoryMegabytes = static_cast<unsigned>(space);
  }
  return NearMemoryLimit(CommittedMemory(), bound);
}

void SayBeforeEndingAtExit() {
  _onexit(SayBeforeExit);
}

void EndWorkProcess(int status) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  for (;;) {
  }
}

int RunIsolatedWorkProcess(int count, char** arguments) {
  const IsolatedWork* work = nullptr;
  for (int i = 0; count >= 4 && i < isolatedWorkCount; ++i) {
    if (!strcmp(isolatedWorks[i]->name, arguments[0])) work = isolatedWorks[i];
  }
  if (!work) {
    fprintf(stderr, "channel-host: %s is for channel-host's own use\n", IsolatedWorkArgument);
    return 2;
  }
  resultPipe = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(strtoul(arguments[1], nullptr, 10)));
  inputChannel =
      reinterpret_cast<HANDLE>(static_cast<uintptr_t>(strtoul(arguments[2], nullptr, 10)));
  processLimits.memoryMegabytes = static_cast<unsigned>(strtoul(arguments[3], nullptr, 10));
  WatchParent();
  answerRing = OpenAnswerRing();
  RunWork(*work, count - 4, arguments + 4);
}

int ProcessorCount() {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  return system.dwNumberOfProcessors > 0 ? static_cast<int>(system.dwNumberOfProcessors) : 1;
}

long long Milliseconds() {
  return static_cast<long long>(GetTickCount64());
}

bool StartPlatformProcess(RunningTask& running, const IsolationLimits& limits) {
  IsolatedOutcome& outcome = running.task->outcome;
  running.process = {};
  // Made inheritable only for the one CreateProcess, so that no other task's process holds them.
  HANDLE resultWrite = nullptr, outputWrite = nullptr, inputRead = nullptr;
  if (!CreatePipe(&running.process.resultRead, &resultWrite, nullptr, ResultPipeRoom) ||
      !CreatePipe(&running.process.outputRead, &outputWrite, nullptr, OutputPipeRoom) ||
      !CreatePipe(&inputRead, &running.process.inputWrite, nullptr, InputPipeRoom)) {
    SayWhyNotStarted(outcome, "no pipe to a process");
    CloseIfOpen(resultWrite);
    CloseIfOpen(outputWrite);
    CloseProcess(running);
    return false;
  }
  SetHandleInformation(resultWrite, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  SetHandleInformation(outputWrite, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  SetHandleInformation(inputRead, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  // The line is as long as its words need: the program's path and the task's words, each
  // quoted, with every backslash doubled at most.
  const ModulePath program(nullptr);
  size_t lineRoom =
      (program.Text() ? strlen(program.Text()) : 0) + strlen(running.task->work->name) + 128;
  for (int i = 0; i < running.task->wordCount; ++i) {
    lineRoom += 2 * strlen(running.task->words[i]) + 4;
  }
  char* commandLine = static_cast<char*>(malloc(lineRoom));
  bool fits = program.Text() && commandLine;
  if (fits) {
    FormatText(commandLine, lineRoom, "\"%s\" %s %s %lu %lu %u", program.Text(),
               IsolatedWorkArgument, running.task->work->name,
               static_cast<unsigned long>(reinterpret_cast<uintptr_t>(resultWrite)),
               static_cast<unsigned long>(reinterpret_cast<uintptr_t>(inputRead)),
               limits.memoryMegabytes);
  }
  for (int i = 0; fits && i < running.task->wordCount; ++i) {
    fits &= AppendQuoted(commandLine, lineRoom, running.task->words[i]);
  }
  STARTUPINFOEXW extended = {};
  STARTUPINFOW& startup = extended.StartupInfo;
  startup.cb = sizeof extended;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = outputWrite;
  startup.hStdError = outputWrite;
  if (running.task->passOutput) {
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    SetHandleInformation(startup.hStdOutput, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    SetHandleInformation(startup.hStdError, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  running.process.job = JobFor(limits);
  JobAtCreation inJob(running.process.job);
  extended.lpAttributeList = inJob.List();
  PROCESS_INFORMATION process = {};
  QuietWineUnlessAsked();
  SerialDirect3DUnlessAsked();
  LetTasksWatchThisProcess();
  // A process of many tasks answers through a ring; its handle is the process's alone once made.
  void* ringMapping = nullptr;
  running.process.answers = limits.tasksPerProcess > 1 ? MakeAnswerRing(&ringMapping) : nullptr;
  NameAnswerRingToNextProcess(ringMapping);
  // The words are UTF-8, as this program's own arguments are: the process gets them in UTF-16.
  // In a process group of its own it ignores Ctrl-C, which reaches every process of the console
  // from its start: channel-host decides, and ends it.
  const LongPath wideProgram(fits ? program.Text() : "");
  const WideText wideCommandLine(fits ? commandLine : "");
  free(commandLine);
  const bool started =
      fits && wideProgram.Text() && wideCommandLine.Text() &&
      CreateProcessW(wideProgram.Text(), const_cast<WCHAR*>(wideCommandLine.Text()), nullptr,
                     nullptr, TRUE,
                     CREATE_NEW_PROCESS_GROUP | (inJob.List() ? EXTENDED_STARTUPINFO_PRESENT : 0),
                     nullptr, nullptr, &startup, &process);
  if (!fits) {
    FormatText(outcome.reason, sizeof outcome.reason, "%s",
               program.Text() ? "no memory for its command line"
                              : "channel-host.exe cannot find its own file to start it");
  }
  if (fits && !started) SayWhyNotStarted(outcome, "no process for it");
  CloseHandle(resultWrite);
  CloseHandle(outputWrite);
  CloseHandle(inputRead);
  if (ringMapping) CloseHandle(ringMapping);
  if (!started) {
    CloseProcess(running);
    return false;
  }
  // Where the system could not make it in its job, it is put there at once, while it is still
  // starting (not suspended: one suspended when channel-host is killed before this could never
  // end). Outside a job (one this process is in may refuse another) it still has its time limit
  // and ends with channel-host.
  if (running.process.job && !inJob.List() &&
      !AssignProcessToJobObject(running.process.job, process.hProcess)) {
    CloseIfOpen(running.process.job);
  }
  CloseHandle(process.hThread);
  running.process.process = process.hProcess;
  return true;
}

namespace {
long long pipesLookedAt = 0;
}  // namespace

void WaitForRunning(RunningTask* running, int count, int milliseconds,
                    const IsolationLimits& limits) {
  HANDLE processes[MAXIMUM_WAIT_OBJECTS];
  const int waitedOn = count < MAXIMUM_WAIT_OBJECTS ? count : MAXIMUM_WAIT_OBJECTS;
  for (int i = 0; i < waitedOn; ++i) processes[i] = running[i].process.process;
  // Pipes have no wait of their own here: they are emptied now and then, so no writer blocks;
  // a process that serves many has tasks sent ahead to run meanwhile.
  const DWORD most = 5;
  const DWORD woken =
      WaitForMultipleObjects(static_cast<DWORD>(waitedOn), processes, FALSE,
                             static_cast<DWORD>(milliseconds) < most ? milliseconds : most);
  // Each look at a pipe, and each question whether a process ended, is a call to the Wine
  // server, which every process of the prefix waits on: a process is asked only when one ended,
  // and output, which is only counted, and the result pipe of a process with an answer ring are
  // read now and then.
  const bool someEnded = woken != WAIT_TIMEOUT;
  const long long now = Milliseconds();
  const bool lookAtPipes = someEnded || now - pipesLookedAt >= 100;
  if (lookAtPipes) pipesLookedAt = now;
  for (int i = 0; i < count; ++i) {
    if (running[i].ended) continue;
    DrainResults(running[i], lookAtPipes || !running[i].begun);
    if (lookAtPipes) DrainOutput(running[i]);
    if ((someEnded || i >= waitedOn) &&
        WaitForSingleObject(running[i].process.process, 0) == WAIT_OBJECT_0) {
      Finish(running[i], limits);
    }
  }
}

bool SendPlatformInput(RunningTask& running, const void* bytes, size_t size, char* why,
                       size_t whySize) {
  DWORD written = 0;
  if (WriteFile(running.process.inputWrite, bytes, static_cast<DWORD>(size), &written, nullptr) &&
      written == size) {
    return true;
  }
  const DWORD error = GetLastError();
  // A process that has ended before reading is told by its ending.
  if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA) return true;
  char reason[200];
  DescribeWindowsError(error, reason, sizeof reason);
  FormatText(why, whySize, "its input could not be sent to its process: %s", reason);
  return false;
}

void ClosePlatformInput(RunningTask& running) {
  CloseIfOpen(running.process.inputWrite);
}

void KillPlatformProcess(RunningTask& running) {
  if (running.process.job) TerminateJobObject(running.process.job, 1);
  TerminateProcess(running.process.process, 1);
  WaitForSingleObject(running.process.process, INFINITE);
  DrainOutput(running);
  CloseProcess(running);
}
