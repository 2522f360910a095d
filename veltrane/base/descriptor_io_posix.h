// POSIX only: a whole buffer through a file descriptor, however the kernel splits it.
#pragma once

#include <errno.h>
#include <stddef.h>
#include <unistd.h>

// False at the end of the input or on an error; `errno` then tells which.
inline bool ReadFully(int descriptor, void* room, size_t count) {
  unsigned char* next = static_cast<unsigned char*>(room);
  while (count > 0) {
    const ssize_t got = read(descriptor, next, count);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    next += got;
    count -= static_cast<size_t>(got);
  }
  return true;
}

inline bool WriteFully(int descriptor, const void* bytes, size_t count) {
  const unsigned char* next = static_cast<const unsigned char*>(bytes);
  while (count > 0) {
    const ssize_t written = write(descriptor, next, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    next += written;
    count -= static_cast<size_t>(written);
  }
  return true;
}
