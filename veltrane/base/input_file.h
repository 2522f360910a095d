// A file the user named, opened for reading only when it is a regular file (a symbolic link to
// one will do) no larger than a limit: a folder, a device or a FIFO is refused by name before
// anything is read, and opening never blocks.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "host/export.h"

class VELTRANE_API InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // False, with a one-line reason naming the path in `error`, when the file cannot be read or
  // is larger than `limit` bytes.
  bool Open(const char* path, unsigned long limit, char* error, size_t errorSize);
  // The file's size when it was opened.
  unsigned long Size() const { return size; }
  // Reads the next `count` bytes; false when the file ends before them or cannot be read.
  bool Read(void* room, unsigned long count);

 private:
  intptr_t handle = -1;  // a descriptor, or a Windows handle: -1 is neither
  unsigned long size = 0;
};

// A whole file the user named, read into memory at once, with a NUL after its last byte so that
// a text can be scanned as a string.
class VELTRANE_API WholeFile {
 public:
  WholeFile() = default;
  ~WholeFile();
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  // False, with a one-line reason naming the path in `error`, when the file cannot be opened,
  // is larger than `limit` bytes, or cannot be read whole.
  bool Read(const char* path, unsigned long limit, char* error, size_t errorSize);
  const unsigned char* Bytes() const { return bytes; }
  char* Text() { return reinterpret_cast<char*>(bytes); }
  unsigned long Size() const { return size; }

 private:
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
};
