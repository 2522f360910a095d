// What a C runtime's start-up library gives every binary: the floating-point marker and the heap
// operators, on msvcrt.dll's malloc and free. Each binary has its own, so memory is freed by the
// binary that allocated it.
#include <stdlib.h>

extern "C" int _fltused = 0;

// Null when the heap is exhausted: callers check, as there are no exceptions here.
void* operator new(size_t size) {
  return malloc(size ? size : 1);
}
void* operator new[](size_t size) {
  return malloc(size ? size : 1);
}
void operator delete(void* memory) noexcept {
  free(memory);
}
void operator delete[](void* memory) noexcept {
  free(memory);
}
void operator delete(void* memory, size_t) noexcept {
  free(memory);
}
void operator delete[](void* memory, size_t) noexcept {
  free(memory);
}
