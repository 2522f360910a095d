// A file made new under a name channel-host chose itself (the default replay file): it never
// replaces a file that is there, nor follows a link planted under that name.
#pragma once

#include <stddef.h>

enum NewFileOutcome { NewFileWritten, NewFileNameTaken, NewFileFailed };

// NewFileNameTaken when something is there already, left as it is; NewFileFailed, with a
// one-line reason naming the path in `error`, when the file could not be made or written
// whole, and then none is left.
NewFileOutcome WriteNewFile(const char* path, const void* bytes, size_t size, char* error,
                            size_t errorSize);

// The full path, in UTF-8, of `name` in the working folder, where a file made new by its name
// alone goes; owned by the caller (free), null when the folder cannot be told.
char* PathInWorkingFolder(const char* name);
