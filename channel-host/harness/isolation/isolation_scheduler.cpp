// The scheduler: runs isolated tasks at most `jobs` at a time, each in a process of its own or
// one after another in a process that serves many, within the time limit.
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "channel-host/harness/isolation/interrupts.h"
#include "channel-host/harness/isolation/isolated_process.h"
#include "channel-host/harness/isolation/isolation_outcome.h"
#include "channel-host/harness/isolation/process_isolation.h"
#include "veltrane/base/format_text.h"

namespace {

struct TaskArray {
  IsolatedTask* tasks;
  int count;
  int next;
  void (*ended)(IsolatedTask& task, void* context);
  void* context;
};

IsolatedTask* NextInArray(void* context) {
  TaskArray& array = *static_cast<TaskArray*>(context);
  return array.next < array.count ? &array.tasks[array.next++] : nullptr;
}

void EndedInArray(IsolatedTask& task, void* context) {
  TaskArray& array = *static_cast<TaskArray*>(context);
  if (array.ended) array.ended(task, array.context);
}

// The running processes, and what is asked of the source. A process whose work answered a task
// and waits for another is idle: it is given the next task of its work, or ended when no task
// remains for it. One that serves many is sent tasks ahead of the one it runs.
class Scheduler {
 public:
  Scheduler(const IsolatedTaskSource& source, int jobs, const IsolationLimits& limits)
      : source(source),
        jobs(jobs < 1 ? 1 : jobs),
        limits(limits),
        limit(static_cast<long long>(limits.timeoutSeconds) * 1000) {}
  ~Scheduler() {
    free(running);
    free(returned);
    free(frames);
  }
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  void Run();

 private:
  IsolatedTask* Waiting() {
    if (!waiting && returnedCount) {
      waiting = returned[0];
      --returnedCount;
      memmove(returned, returned + 1, returnedCount * sizeof *returned);
    }
    if (!waiting) waiting = source.next(source.context);
    return waiting;
  }
  void End(IsolatedTask& task) { source.ended(task, source.context); }
  static bool Idle(const RunningTask& process) { return !process.task && !process.ended; }
  bool HoldsSlot(const RunningTask& process, long long now) const {
    return Idle(process) || jobs == 1 || now - process.startedAt < limit / 4;
  }
  static bool Serves(const RunningTask& process, const IsolatedTask& task) {
    return process.work == task.work && process.words == task.words &&
           process.wordCount == task.wordCount;
  }
  bool TakesAhead(const RunningTask& process, const IsolatedTask& task) const;
  void StartWaiting();
  void GiveWaitingToProcesses();
  void Give(RunningTask& process, IsolatedTask& task, bool begun);
  bool Feed(RunningTask& process, IsolatedTask* const* tasks, int count);
  void TellAnswered(RunningTask& process, long long now);
  void ReturnAhead(RunningTask& process);
  void EndIdle(bool all);
  bool Retire(RunningTask& process);
  bool Room();

  const IsolatedTaskSource& source;
  const int jobs;
  const IsolationLimits& limits;
  const long long limit;
  IsolatedTask* waiting = nullptr;  // taken from the source, not started yet
  // Room for the input frames of one write: a task's, or those sent ahead to a process together.
  static const size_t FramesRoom =
      MaxIsolatedInput + (IsolatedTasksAhead + 1) * sizeof(IsolatedFrameHeader);
  unsigned char* frames = static_cast<unsigned char*>(malloc(FramesRoom));
  // Sent ahead to a process that ended before it began them: run before the source's next.
  IsolatedTask** returned = nullptr;
  int returnedCount = 0, returnedRoom = 0;
  RunningTask* running = nullptr;
  int active = 0, capacity = 0;
};

bool Scheduler::Room() {
  if (active < capacity) return true;
  const int more = capacity ? 2 * capacity : 2 * jobs;
  RunningTask* grown = static_cast<RunningTask*>(realloc(running, more * sizeof *running));
  if (!grown) return false;
  running = grown;
  capacity = more;
  return true;
}

// The task's time counts from when its work begins: in a process that serves another, now.
void Scheduler::Give(RunningTask& process, IsolatedTask& task, bool begun) {
  process.task = &task;
  process.work = task.work;
  process.words = task.words;
  process.wordCount = task.wordCount;
  ++process.served;
  process.ended = false;
  process.begun = begun;
  process.marksSeen = 0;
  process.startedAt = process.deadline = Milliseconds();
  // Until the work begins, the time is the process's start's (slow under load, under Wine).
  process.deadline += begun ? limit : 2 * limit;
  StartStreams(process.streams, task);
  process.streams.begun = begun;
  task.outcome.tasksBefore = process.answers;
}

// Sends the tasks' inputs, in one write; the process is given nothing after its last task.
// False, with the tasks ended as not started and the process with it, when they could not be
// sent.
bool Scheduler::Feed(RunningTask& process, IsolatedTask* const* tasks, int count) {
  char why[sizeof tasks[0]->outcome.reason] = "";
  if (!frames) FormatText(why, sizeof why, "no memory for its input");
  size_t size = 0;
  for (int i = 0; i < count && !why[0]; ++i) {
    if (!AppendInputFrame(frames, FramesRoom, size, *tasks[i])) {
      FormatText(why, sizeof why, "its input of %lu bytes is more than a process is given (%lu)",
                 static_cast<unsigned long>(tasks[i]->inputSize),
                 static_cast<unsigned long>(MaxIsolatedInput));
      break;
    }
  }
  if (why[0] || !SendPlatformInput(process, frames, size, why, sizeof why)) {
    KillPlatformProcess(process);
    for (int i = 0; i < count; ++i) {
      FormatText(tasks[i]->outcome.reason, sizeof tasks[i]->outcome.reason, "%s", why);
      tasks[i]->outcome.ending = IsolatedNotStarted;
    }
    return false;
  }
  if (process.served >= limits.tasksPerProcess) ClosePlatformInput(process);
  return true;
}

void Scheduler::StartWaiting() {
  IsolatedTask& task = *waiting;
  waiting = nullptr;
  if (!Room()) {
    task.outcome = IsolatedOutcome();
    FormatText(task.outcome.reason, sizeof task.outcome.reason,
               "no memory to run it in a process of its own");
    End(task);
    return;
  }
  RunningTask& started = running[active];
  started.served = 0;
  started.answers = 0;
  started.retiring = false;
  started.aheadCount = started.answeredCount = 0;
  started.aheadBytes = 0;
  Give(started, task, false);
  IsolatedTask* const given = &task;
  if (!StartPlatformProcess(started, limits) || !Feed(started, &given, 1)) {
    End(task);
    return;
  }
  ++active;
}

// Whether `task` may wait in the input channel of `process`: its inputs unread never fill the
// channel (a full one would stop channel-host until the process read), nor does a process get
// more than its tasks.
bool Scheduler::TakesAhead(const RunningTask& process, const IsolatedTask& task) const {
  return limits.tasksPerProcess > 1 && process.task && !process.ended && !process.retiring &&
         process.aheadCount < IsolatedTasksAhead && process.served < limits.tasksPerProcess &&
         Serves(process, task) &&
         process.task->inputSize + process.aheadBytes + task.inputSize <= MaxIsolatedInput;
}

void Scheduler::GiveWaitingToProcesses() {
  for (int i = 0; i < active && Waiting(); ++i) {
    RunningTask& process = running[i];
    if (!Idle(process) || !Serves(process, *waiting)) continue;
    IsolatedTask* const task = waiting;
    waiting = nullptr;
    Give(process, *task, true);
    if (Feed(process, &task, 1)) continue;
    End(*task);
    process.task = nullptr;
    process.ended = true;
  }
  for (int i = 0; i < active && Waiting(); ++i) {
    RunningTask& process = running[i];
    const int first = process.aheadCount;
    while (Waiting() && TakesAhead(process, *waiting)) {
      waiting->outcome = IsolatedOutcome();
      process.ahead[process.aheadCount++] = waiting;
      process.aheadBytes += waiting->inputSize;
      ++process.served;
      waiting = nullptr;
    }
    const int sent = process.aheadCount - first;
    if (sent == 0 || Feed(process, process.ahead + first, sent)) continue;
    // The process is ended: what it runs and was sent before runs again elsewhere.
    for (int j = first; j < process.aheadCount; ++j) End(*process.ahead[j]);
    process.aheadCount = first;
    if (process.task) process.ahead[process.aheadCount++] = process.task;
    process.task = nullptr;
    ReturnAhead(process);
    process.ended = true;
  }
}

// What a process answered is told; the task it runs now began when the one before was answered.
void Scheduler::TellAnswered(RunningTask& process, long long now) {
  if (process.answeredCount == 0) return;
  for (int i = 0; i < process.answeredCount; ++i) End(*process.answered[i]);
  process.answeredCount = 0;
  if (process.task) {
    process.begun = true;
    process.marksSeen = 0;
    process.startedAt = now;
    process.deadline = now + limit;
  } else if (process.served >= limits.tasksPerProcess && !process.ended) {
    KillPlatformProcess(process);
    process.ended = true;
  }
}

// The tasks sent ahead to a process that ended before it began them go back to be given again.
void Scheduler::ReturnAhead(RunningTask& process) {
  if (process.aheadCount == 0) return;
  if (returnedCount + process.aheadCount > returnedRoom) {
    const int more = returnedRoom ? 2 * returnedRoom : 4 * (IsolatedTasksAhead + 1) * jobs;
    IsolatedTask** grown =
        static_cast<IsolatedTask**>(realloc(returned, static_cast<size_t>(more) * sizeof *grown));
    if (!grown) {
      // Said as not run rather than lost.
      for (int i = 0; i < process.aheadCount; ++i) {
        IsolatedOutcome& outcome = process.ahead[i]->outcome;
        outcome = IsolatedOutcome();
        FormatText(outcome.reason, sizeof outcome.reason,
                   "no memory to run it again in another process");
        End(*process.ahead[i]);
      }
      process.aheadCount = 0;
      return;
    }
    returned = grown;
    returnedRoom = more;
  }
  for (int i = 0; i < process.aheadCount; ++i) returned[returnedCount++] = process.ahead[i];
  process.aheadCount = 0;
  process.aheadBytes = 0;
}

// Ends idle processes: every one, or one to make room for a task of another work.
void Scheduler::EndIdle(bool all) {
  for (int i = 0; i < active; ++i) {
    if (!Idle(running[i])) continue;
    KillPlatformProcess(running[i]);
    running[i].ended = true;
    if (!all) return;
  }
}

// An idle process given the source's retiring tasks, its input closed; false when the source
// gives none.
bool Scheduler::Retire(RunningTask& process) {
  IsolatedTask* first = nullptr;
  IsolatedTask* last = nullptr;
  if (limits.tasksPerProcess <= 1 || !source.retiring ||
      !source.retiring(&first, &last, source.context)) {
    return false;
  }
  Give(process, *first, true);
  last->outcome = IsolatedOutcome();
  process.ahead[0] = last;
  process.aheadCount = 1;
  process.retiring = true;
  ClosePlatformInput(process);
  return true;
}

void Scheduler::Run() {
  while (!Interrupted()) {
    GiveWaitingToProcesses();
    const long long now = Milliseconds();
    int holdingSlots = 0, idle = 0;
    for (int i = 0; i < active; ++i) {
      holdingSlots += HoldsSlot(running[i], now);
      idle += Idle(running[i]);
    }
    if (holdingSlots >= jobs && idle > 0 && Waiting()) {
      EndIdle(false);  // a task of another work waits for room
      --holdingSlots;
      --idle;
    }
    for (; holdingSlots < jobs && Waiting(); ++holdingSlots) StartWaiting();
    if (idle == active && !Waiting()) {
      // No task runs, and none is left to give: each process retires, or is ended.
      int retired = 0;
      for (int i = 0; i < active; ++i) retired += Idle(running[i]) && Retire(running[i]);
      if (!retired) {
        EndIdle(true);
        return;
      }
      continue;
    }
    long long wait = limit;
    for (int i = 0; i < active; ++i) {
      if (Idle(running[i])) continue;
      const long long left = running[i].deadline - now;
      const long long untilFree = running[i].startedAt + limit / 4 - now;
      if (left < wait) wait = left;
      if (jobs > 1 && untilFree > 0 && untilFree < wait) wait = untilFree;
    }
    WaitForRunning(running, active, static_cast<int>(wait < 1 ? 1 : wait), limits);
    const long long after = Milliseconds();
    for (int i = 0; i < active;) {
      RunningTask& process = running[i];
      TellAnswered(process, after);
      if (process.task && !process.ended && process.streams.begun && !process.begun) {
        process.begun = true;
        process.deadline = after + limit;
      }
      if (process.task && !process.ended && limits.timeoutPerStep &&
          process.streams.marks != process.marksSeen) {
        process.marksSeen = process.streams.marks;
        process.deadline =
            process.task->outcome.progress & IsolatedOwnStep ? LLONG_MAX : after + limit;
      }
      if (process.task && !process.ended && after >= process.deadline) {
        KillPlatformProcess(process);
        MarkTimedOut(process.task->outcome, limits);
        process.ended = true;
      }
      if (!process.ended) {
        ++i;
        continue;
      }
      if (process.task) End(*process.task);
      if (process.retiring) {
        for (int j = 0; j < process.aheadCount; ++j) End(*process.ahead[j]);
        process.aheadCount = 0;
      }
      ReturnAhead(process);
      running[i] = running[--active];
    }
  }
  // Interrupted: every process ends now, and what was running is said to be unfinished.
  for (int i = 0; i < active; ++i) {
    if (running[i].ended) continue;
    KillPlatformProcess(running[i]);
    if (running[i].task) MarkInterrupted(running[i].task->outcome);
    for (int j = 0; j < running[i].aheadCount; ++j) MarkInterrupted(running[i].ahead[j]->outcome);
  }
  for (int i = 0; i < returnedCount; ++i) MarkInterrupted(returned[i]->outcome);
  if (waiting) MarkInterrupted(waiting->outcome);
}

}  // namespace

void RunIsolatedTaskSource(const IsolatedTaskSource& source, int jobs,
                           const IsolationLimits& limits) {
  SetIsolating(true);
  Scheduler(source, jobs, limits).Run();
  SetIsolating(false);
  EndIfNotCaught();
}

void RunIsolatedTasks(IsolatedTask* tasks, int count, int jobs, const IsolationLimits& limits,
                      void (*ended)(IsolatedTask& task, void* context), void* context) {
  TaskArray array = {tasks, count, 0, ended, context};
  RunIsolatedTaskSource({NextInArray, EndedInArray, &array}, jobs, limits);
  for (; array.next < count; ++array.next) MarkInterrupted(tasks[array.next].outcome);
}

IsolatedOutcome RunIsolatedOnWord(const IsolatedWork& work, const char* word, void* result,
                                  size_t resultRoom, const IsolationLimits& limits) {
  IsolatedTask task;
  task.work = &work;
  task.wordCount = 1;
  task.words = &word;
  task.result = result;
  task.resultRoom = resultRoom;
  RunIsolatedTasks(&task, 1, 1, limits);
  return task.outcome;
}
