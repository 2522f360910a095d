// Counts heap allocations and frees made by any code in the process while a counter is alive.
// Native only: it takes the place of the malloc family, or of the sanitizer's hooks when there
// is one; the module's blocks among them go to the guarded heap (guarded_heap.h).
#pragma once

#include <cstddef>

class AllocationCounter {
 public:
  AllocationCounter();
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;

  std::size_t Count() const;
  std::size_t Frees() const;

  // The bytes of the heap the process holds now, whether a counter is alive or not; the module's
  // blocks in the size it asked for.
  static long BytesInUse();

  // While failing, every malloc family call in the process gives null (and is still counted),
  // but for those the code of the library holding `spare` makes itself; only where CanFail
  // says so: the address sanitizer owns malloc.
  static void SetFailing(bool failing, const void* spare = nullptr);
  static bool CanFail();
};
