// What info and validate see of a module's file before any process loads it: a regular file
// (not a folder, a device or a FIFO, which the loader would wait on) of a size a module can have.
#pragma once

#include <stddef.h>

#include "veltrane/base/input_file.h"
#include "veltrane/module_file/module_image.h"

// False, with a one-line reason naming the path, when the file is not one to load.
inline bool LookAtModuleFile(const char* path, char* error, size_t errorSize) {
  InputFile file;
  return file.Open(path, MaxModuleImageBytes, error, errorSize);
}
