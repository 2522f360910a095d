// The threads a module starts, as far as the host can see them: the process's threads counted
// (natively the entries of /proc/self/task, on Windows the process's entries in the system's
// thread list), and on Windows also every call the module makes through its imports of the
// functions that start threads, for the life of a ThreadStarts; those imports are patched for
// good by Prepare (or the first ThreadStarts), taking no memory of the heap.
#pragma once

#include "veltrane/module_file/module_loader.h"

// The process's threads now; -1 when they cannot be counted.
int RunningThreads();
// The identifiers of the process's threads now, at most `room` of them into `ids`; returns how
// many there are (more than `room` when they did not fit), -1 when they cannot be listed.
int ListThreads(unsigned long* ids, int room);

class ThreadStarts {
 public:
  // Once the module has loaded, before any count of its heap or threads.
  static void Prepare(const ChannelModule& module);

  explicit ThreadStarts(const ChannelModule& module);
  ~ThreadStarts();
  ThreadStarts(const ThreadStarts&) = delete;
  ThreadStarts& operator=(const ThreadStarts&) = delete;

  // Threads the module asked for through its imports so far; always 0 where CanSee is false.
  int Count() const;
  // False natively, where a thread started and ended between two counts is not seen.
  static bool CanSee();
};
