// The latest of many quick steps, marked by a thread of its own every few milliseconds.
#include "channel-host/harness/isolation/step_marker.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#include <time.h>
#endif

namespace {

const int MarkEveryMilliseconds = 5;

void Pause() {
#if defined(_WIN32)
  Sleep(MarkEveryMilliseconds);
#else
  // The `timespec` takes nanoseconds: 5 * 1000000 = 5000000, well under the one second that its
  // second field must stay below.
  const timespec pause = {0, MarkEveryMilliseconds * 1000000L};
  nanosleep(&pause, nullptr);
#endif
}

}  // namespace

void* StepMarker::Run(void* marker) {
  StepMarker& steps = *static_cast<StepMarker*>(marker);
  // Begins from `first`, which the constructor has marked, and not from `latest`: the work may
  // note a step before this thread first runs, and reading that here would leave it unmarked.
  unsigned marked = steps.first;
  while (!__atomic_load_n(&steps.stopping, __ATOMIC_RELAXED)) {
    Pause();
    const unsigned step = __atomic_load_n(&steps.latest, __ATOMIC_RELAXED);
    // Steps noted within one pause share a mark: after 7, 8 and 9 only 9 is marked.
    if (step != marked) MarkIsolatedProgress(step);
    marked = step;
  }
  return nullptr;
}

// A small stack: the thread calls little, and the process's memory limit counts its stack.
const unsigned StackBytes = 64 * 1024;

#if defined(_WIN32)
namespace {
DWORD WINAPI RunMarker(LPVOID marker) {
  StepMarker::Run(marker);
  return 0;
}
}  // namespace

StepMarker::StepMarker(unsigned first) : first(first), latest(first) {
  MarkIsolatedProgress(first);
  WatchIsolatedStep(&latest);
  // With this flag `StackBytes` is the stack's reserved size; without it, it would be only the
  // part committed at first.
  thread = CreateThread(nullptr, StackBytes, RunMarker, this, STACK_SIZE_PARAM_IS_A_RESERVATION,
                        nullptr);
}
StepMarker::~StepMarker() {
  // Withdrawn first, since `latest` goes away with this object.
  WatchIsolatedStep(nullptr);
  __atomic_store_n(&stopping, true, __ATOMIC_RELAXED);
  if (!thread) return;
  // The thread reads this object's fields, so they must outlive it.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
}
#else
StepMarker::StepMarker(unsigned first) : first(first), latest(first) {
  MarkIsolatedProgress(first);
  WatchIsolatedStep(&latest);
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, StackBytes);
  pthread_t started;
  if (pthread_create(&started, &attributes, Run, this) == 0) {
    // A heap copy, so that a null `thread` can mean that none was started.
    thread = new pthread_t(started);
  }
  pthread_attr_destroy(&attributes);
}
StepMarker::~StepMarker() {
  WatchIsolatedStep(nullptr);
  __atomic_store_n(&stopping, true, __ATOMIC_RELAXED);
  if (!thread) return;
  pthread_t* started = static_cast<pthread_t*>(thread);
  pthread_join(*started, nullptr);
  delete started;
}
#endif
