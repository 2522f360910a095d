// The working folder that channel-host started in, to return to before it opens a file the user
// named, so that a module that changes the working folder moves none of them.
#pragma once

#include <stddef.h>

class WorkingFolder {
 public:
  WorkingFolder();
  ~WorkingFolder();
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

  // False, with a one-line reason in `error`, when the folder could not be taken or returned to.
  bool Taken(char* error, size_t errorSize) const;
  bool Return(char* error, size_t errorSize) const;

 private:
#if defined(_WIN32)
  void* folder;  // its path, in UTF-16
#else
  int folder;  // open, so that it is found again however it is named now
#endif
  int takenError;
};
