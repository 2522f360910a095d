// What `channel-host new-module` asks of the system: the folder it fills, the files it marks
// runnable, and random bytes for a type GUID of the module's own.
#pragma once

#include <stddef.h>

enum class FolderState { Missing, Empty, NotEmpty, NotAFolder, Unknown };

// What is at `path`; Unknown, with a one-line reason naming the path in `error`, when that
// cannot be told.
FolderState ExamineFolder(const char* path, char* error, size_t errorSize);
// Makes the one folder `path`; a folder already there is taken as it is.
bool MakeFolder(const char* path, char* error, size_t errorSize);
// Lets the file at `path` be run, as far as the user's file mode allows (a script).
bool MarkRunnable(const char* path, char* error, size_t errorSize);
// `count` bytes from the system's source of random bytes made for keys.
bool FillRandomBytes(unsigned char* bytes, size_t count, char* error, size_t errorSize);
