// The plain operator new, which the language says never gives null: without exceptions, a heap
// that is exhausted ends the process. In an object file of its own, so that a binary that only
// allocates with std::nothrow (a channel module) imports nothing for it.
#include <stdio.h>
#include <stdlib.h>

#include "winrt/runtime_operators.h"

namespace {
[[noreturn]] void OutOfMemory(size_t size) {
  fprintf(stderr, "out of memory: %lu bytes could not be allocated\n",
          static_cast<unsigned long>(size));
  _exit(3);
}

void* AllocateOrEnd(RuntimeTake take, size_t size) {
  void* memory = take(size ? size : 1);
  if (!memory) OutOfMemory(size);
  return memory;
}
}  // namespace

void* operator new(size_t size) {
  return AllocateOrEnd(runtimeNew, size);
}
void* operator new[](size_t size) {
  return AllocateOrEnd(runtimeNewArray, size);
}
