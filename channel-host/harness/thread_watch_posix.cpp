#include <dirent.h>

#include "thread_watch.h"

int RunningThreads() {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return -1;
  int count = 0;
  while (const dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
  closedir(tasks);
  return count;
}

ThreadStarts::ThreadStarts(const ChannelModule&) {}
ThreadStarts::~ThreadStarts() {}
int ThreadStarts::Count() const {
  return 0;
}
bool ThreadStarts::CanSee() {
  return false;
}
