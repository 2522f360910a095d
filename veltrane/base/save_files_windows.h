// Windows only: what a save of file_replace.cpp holds: the target and its temporary file, in
// wide characters, with room for paths far longer than MAX_PATH.
#pragma once

#include <windows.h>

struct SaveFiles {
  SaveFiles() = default;
  ~SaveFiles();
  SaveFiles(const SaveFiles&) = delete;
  SaveFiles& operator=(const SaveFiles&) = delete;

  WCHAR* target = nullptr;      // the file the path stands for, its links followed
  WCHAR* folder = nullptr;      // the target's folder, then room for the temporary file's path
  WCHAR* temporary = nullptr;   // in `folder`'s room
  const WCHAR* name = nullptr;  // the target's, in `target`
  HANDLE file = INVALID_HANDLE_VALUE;  // the temporary file
};
