// Placement new, which the C++ standard library would otherwise declare.
#pragma once

#include <stddef.h>

inline void* operator new(size_t, void* place) noexcept {
  return place;
}
