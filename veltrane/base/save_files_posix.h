// POSIX only: what a save of file_replace.cpp holds: the target, its temporary file and the
// signal mask the save replaced.
#pragma once

#include <limits.h>
#include <signal.h>
#include <sys/stat.h>

struct SaveFiles {
  char target[PATH_MAX];  // the file the path stands for, its links followed
  bool exists;
  struct stat status;  // the target's, when it exists
  char folder[PATH_MAX];
  const char* name;  // the target's, in `target`
  char temporary[PATH_MAX];
  int descriptor;  // the temporary file's
  sigset_t interruptsBefore;
};
