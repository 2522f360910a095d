// The fuzzer's random numbers: splitmix64, a fixed algorithm in plain integer arithmetic, so a
// seed gives the same sequence natively and on Windows.
#pragma once

#include <stdint.h>

class FuzzRandom {
 public:
  explicit FuzzRandom(uint64_t seed) : state(seed) {}

  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number below `bound`, which must not be 0, from the high half (the Windows target has no
  // 64-bit remainder of its own).
  unsigned Below(unsigned bound) { return static_cast<uint32_t>(Next() >> 32) % bound; }
  bool OneIn(unsigned chance) { return Below(chance) == 0; }

 private:
  uint64_t state;
};
