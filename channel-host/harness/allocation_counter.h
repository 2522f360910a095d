// Counts heap allocations made by any code in the process while a counter is alive. Native
// only: it takes the place of malloc, or of the sanitizer's hook when there is one.
#pragma once

#include <cstddef>

class AllocationCounter {
 public:
  AllocationCounter();
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;

  std::size_t Count() const;

  // The bytes of the heap the process holds now, whether a counter is alive or not.
  static long BytesInUse();

  // While failing, every malloc family call in the process gives null (and is still counted);
  // only where CanFail says so: the address sanitizer owns malloc.
  static void SetFailing(bool failing);
  static bool CanFail();
};
