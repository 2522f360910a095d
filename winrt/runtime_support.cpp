// What a C runtime's start-up library gives every binary: the floating-point marker and the heap
// operators that may give null, on msvcrt.dll's (runtime_operators.h). Each binary has its own,
// so memory is freed by the binary that allocated it.
#include <new>

#include "winrt/runtime_operators.h"

extern "C" int _fltused = 0;

const std::nothrow_t std::nothrow{};

void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return runtimeNew(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return runtimeNewArray(size ? size : 1);
}
void operator delete(void* memory) noexcept {
  runtimeDelete(memory);
}
void operator delete[](void* memory) noexcept {
  runtimeDeleteArray(memory);
}
void operator delete(void* memory, size_t) noexcept {
  runtimeDelete(memory);
}
void operator delete[](void* memory, size_t) noexcept {
  runtimeDeleteArray(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
  runtimeDelete(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
  runtimeDeleteArray(memory);
}
