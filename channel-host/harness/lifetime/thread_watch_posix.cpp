// POSIX: the process's threads, counted and listed from /proc.
#include <dirent.h>
#include <stdlib.h>

#include "channel-host/harness/lifetime/thread_watch.h"

// Both functions here walk /proc/self/task, which has one numbered entry per thread, while
// `ThreadStarts` does nothing, as no imports are patched.
int RunningThreads() {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return -1;
  int count = 0;
  while (const dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
  closedir(tasks);
  return count;
}

int ListThreads(unsigned long* ids, int room) {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return -1;
  int count = 0;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    // Counting goes on past `room`: with room for 64 and 70 threads, 64 are stored and 70
    // returned.
    if (count < room) ids[count] = strtoul(entry->d_name, nullptr, 10);
    ++count;
  }
  closedir(tasks);
  return count;
}

void ThreadStarts::Prepare(const ChannelModule&) {}
ThreadStarts::ThreadStarts(const ChannelModule&) {}
ThreadStarts::~ThreadStarts() {}
int ThreadStarts::Count() const {
  return 0;
}
bool ThreadStarts::CanSee() {
  return false;
}
