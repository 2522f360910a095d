// Each system's primitives for input_file.cpp (input_file_posix.cpp, input_file_windows.cpp),
// over a descriptor or a Windows handle held as an intptr_t.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Opens `path`, which is not empty, for reading when it is a regular file, without waiting on a
// FIFO; false, with a one-line reason naming the path in `error`, when it cannot be opened or
// is something else (a folder, a device). `size` is the file's size then.
bool OpenRegularFile(const char* path, intptr_t* handle, unsigned long long* size, char* error,
                     size_t errorSize);
void CloseInputHandle(intptr_t handle);
// The next `count` bytes; false when the file ends before them or cannot be read.
bool ReadInputHandle(intptr_t handle, void* room, unsigned long count);
