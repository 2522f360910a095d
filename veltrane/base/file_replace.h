// How the host saves a file the user named (channel files, pictures): the new contents go to a
// temporary file in the target's folder, which then takes the target's place in one step, so
// the old file stays whole until the new one is complete. The target may be missing or a
// regular file; a symbolic link is followed and the file it points to is replaced, the link
// staying a link. Anything else (a folder, a device, a FIFO, a socket) and a file the user may
// not write are refused and left untouched. The replaced file keeps its permissions.
#pragma once

#include <stddef.h>

#include "host/export.h"

// False, with a one-line reason naming the path in `error`, when the file was not replaced; the
// target is then as it was and no temporary file is left.
VELTRANE_API bool ReplaceFileContents(const char* path, const void* bytes, size_t size, char* error,
                                      size_t errorSize);

// False, with the reason ReplaceFileContents would give, when a file could not be saved at `path`
// now: what the work that makes its contents checks first. Nothing is left behind.
VELTRANE_API bool CheckFileReplaceable(const char* path, char* error, size_t errorSize);
