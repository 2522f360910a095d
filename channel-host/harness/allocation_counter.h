// Counts heap allocations and frees made by any code in the process while a counter is alive,
// and keeps the blocks given meanwhile. Native only: it takes the place of the malloc family, or
// of the sanitizer's hooks when there is one.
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
  // Blocks given while counting and not freed yet, and the size of one of them (0 if unknown).
  int Outstanding() const;
  std::size_t BlockSize(const void* address) const;

  // The bytes of the heap the process holds now, whether a counter is alive or not.
  static long BytesInUse();

  // While failing, every malloc family call in the process gives null (and is still counted);
  // only where CanFail says so: the address sanitizer owns malloc.
  static void SetFailing(bool failing);
  static bool CanFail();
};
