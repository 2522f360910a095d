// Each system's primitives for the save in file_replace.cpp (file_replace_posix.cpp,
// file_replace_windows.cpp), over what a save holds on that system: SaveFiles.
#pragma once

#include <stddef.h>

#if defined(_WIN32)
#include "veltrane/base/save_files_windows.h"
#else
#include "veltrane/base/save_files_posix.h"
#endif

// What a save finds where its path leads.
struct SaveTarget {
  bool exists = false;
  // Something there that is not a regular file: what it is ("a directory"); null for a file.
  const char* kind = nullptr;
  // A file the user may not write: how it is read-only ("read-only to you"); null otherwise.
  const char* readOnly = nullptr;
};

// Finds the file that `path`, which is not empty, stands for once its links are followed, and
// what is there; false, with a one-line reason naming the path in `error`, when that cannot be
// told. A file that is not regular or read-only is looked at no further.
bool FindSaveTarget(const char* path, SaveFiles& files, SaveTarget* target, char* error,
                    size_t errorSize);
// The folder that holds the target, and the target's name in it; false when there is no memory
// for them.
bool SplitSaveTarget(SaveFiles& files);
// While held, what would end the program (Ctrl-C, a terminating signal) waits, so that a save
// either replaces its target or removes its temporary file first.
void HoldInterrupts(SaveFiles& files);
void ReleaseInterrupts(SaveFiles& files);
// Removes the temporary files of earlier saves of the target that a process killed mid-save
// left beside it.
void RemoveLeftBehind(SaveFiles& files);
// A new temporary file beside the target, open for writing.
bool CreateTemporary(SaveFiles& files);
// The target's owner and permissions onto the temporary file, or a new file's when there is no
// target yet.
bool KeepPermissions(SaveFiles& files);
bool WriteTemporary(SaveFiles& files, const void* bytes, size_t size);
// Returns once the temporary file's bytes are on the disk.
bool FlushTemporary(SaveFiles& files);
bool CloseTemporary(SaveFiles& files);
// The temporary file takes the target's place in one step.
bool MoveTemporaryOver(SaveFiles& files);
void RemoveTemporary(SaveFiles& files);

// Why the last of these primitives failed, and that reason in words.
unsigned long LastSaveFailure();
void DescribeSaveFailure(unsigned long failure, char* room, size_t size);
// Whether the line for a temporary file that cannot be made also says what became of the target.
extern const bool TemporaryFailureTellsOutcome;
